#pragma once

#include "core/ToolArguments.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kolbran {

struct AppState;
class NonInteractivePrompter;
class ToolProgress;

// What a kolbran-tool subcommand gets: the program state (settings already loaded),
// the prompter that writes messages to standard error (--force answers its overwrite
// questions with yes), and its own arguments (the subcommand name removed).
struct ToolContext {
    AppState& state;
    NonInteractivePrompter& prompter;
    QStringList args;
    // The progress line of long runs (core/ToolProgress.h); none in tests.
    ToolProgress* progress = nullptr;
};

// Exit status: 0 success, 1 the operation refused or failed, 2 usage error.
using ToolFunction = std::function<int(ToolContext&)>;
// A subcommand's work, given its arguments parsed by its declaration.
using ToolHandler = std::function<int(ToolContext&, const ToolArguments&)>;

// `run`, with a RuntimeError that comes out of it reported as the window reports it
// (exit status 1).
ToolHandler ReportingRuntimeErrors(ToolHandler run);

struct ToolCommand {
    QString name;
    QString summary;  // one line for --help
    ToolSyntax syntax;
    // Parses the context's arguments by `syntax` (a usage error is reported and gives 2;
    // --help prints the help), then does the work.
    ToolFunction run;
    // false for subcommands that draw nothing: they start without the GUI platform.
    bool needsGui = true;
};

class ToolRegistry {
public:
    // The subcommand NAME declared by `syntax`, run by `handler`.
    void Add(const QString& name, const QString& summary, const ToolSyntax& syntax,
             ToolHandler handler, bool needsGui = true);
    const ToolCommand* Find(const QString& name) const
    {
        for (const ToolCommand& c : commands_)
            if (c.name == name)
                return &c;
        return nullptr;
    }
    const std::vector<ToolCommand>& Commands() const { return commands_; }

private:
    std::vector<ToolCommand> commands_;
};

// Text on standard output: UTF-8, line ends LF.
void ToolPrint(const QString& text);
// UTF-8 bytes on standard output as they are, but for CR LF written as LF (as ToolPrint).
void ToolPrintUtf8(QByteArray bytes);
// A message on standard error, UTF-8.
void ToolPrintError(const QString& text);

// Each module adds its subcommands (defined in that module's ToolCommands.cpp).
void RegisterViewerToolCommands(ToolRegistry& registry);
void RegisterTransformToolCommands(ToolRegistry& registry);
void RegisterSearchToolCommands(ToolRegistry& registry);
void RegisterFollowToolCommands(ToolRegistry& registry);
void RegisterBinaryToolCommands(ToolRegistry& registry);
void RegisterSplitJoinToolCommands(ToolRegistry& registry);
void RegisterBase64ToolCommands(ToolRegistry& registry);
void RegisterCompareToolCommands(ToolRegistry& registry);
void RegisterImagesToolCommands(ToolRegistry& registry);
void RegisterImageListToolCommands(ToolRegistry& registry);
void RegisterPrintingToolCommands(ToolRegistry& registry);
void RegisterEditorToolCommands(ToolRegistry& registry);
void RegisterDrawingToolCommands(ToolRegistry& registry);
void RegisterMultiPrintToolCommands(ToolRegistry& registry);
void RegisterMultiSearchToolCommands(ToolRegistry& registry);
void RegisterMultiConvertToolCommands(ToolRegistry& registry);
void RegisterMultiReplaceToolCommands(ToolRegistry& registry);

}  // namespace kolbran
