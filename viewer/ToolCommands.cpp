/*
 * Registers three kolbran-tool subcommands that run the viewer's own loading and form detection
 * outside the window and print what they find. index and view open one file through PrOpen with a
 * host, print from the AppState it fills (the line count and index memory, or one screen from
 * BuildScreenText), then call ResetDocumentState so the shared state holds no document afterwards.
 * detect reads only each file's text form, goes on past files that fail, and reports every error
 * in the files' order.
 */
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/JapaneseCodes.h"
#include "core/RuntimeError.h"
#include "core/TextForm.h"
#include "core/ToolRegistry.h"
#include "viewer/LineLoader.h"
#include "viewer/ScreenText.h"
#include "viewer/ToolViewerHost.h"
#include "viewer/ViewerHost.h"

namespace kolbran {

namespace {

const ToolSyntax kIndexSyntax{
    {{QStringLiteral("FILE"), QStringLiteral("the file to index")}},
    {{{QStringLiteral("no-limit")},
      {},
      QStringLiteral("index every line whatever the settings say")},
     {{QStringLiteral("index-bytes")},
      {},
      QStringLiteral("print the bytes the line index takes in memory on a second line")},
     Hidden(ForceOption())},
};

const ToolSyntax kViewSyntax{
    {{QStringLiteral("FILE"), QStringLiteral("the file to show")}},
    {DisplayCodeOption(),
     {{QStringLiteral("top")},
      QStringLiteral("N"),
      QStringLiteral("the top line of the screen (default 1)")},
     {{QStringLiteral("lines")},
      QStringLiteral("N"),
      QStringLiteral("lines per screen, 22 to 56 (default 32)")},
     {{QStringLiteral("numbers")},
      {},
      QStringLiteral("print the line-number column first, then a line --")},
     Hidden(ForceOption())},
};

int RunIndex(ToolContext& context, const ToolArguments& a)
{
    const QString file = a.Positional(0);
    const bool noLimit = a.IsSet(QStringLiteral("no-limit"));
    AppState& state = context.state;
    // The limit has to be lifted before PrOpen, because the index is built while the file opens.
    if (noLimit)
        SetNoLineLimit(state.settings, true);
    // This host turns the loader's panel-4 status updates into the progress line over the file's
    // bytes.
    ToolViewerHost host(context, file);
    PrOpen(state, host, file);
    // PrOpen reports its own failures; a document left without a file means the open failed, so
    // the exit status is 1.
    if (!state.doc.HasFile())
        return 1;
    // The line count goes on the first line, and with --index-bytes the index's memory size goes
    // on a second line.
    QString out = QString::number(state.doc.LineCount) + u'\n';
    if (a.IsSet(QStringLiteral("index-bytes")))
        out += QString::number(qint64(state.index.MemoryBytes())) + u'\n';
    ToolPrint(out);
    ResetDocumentState(state);
    return 0;
}

int RunView(ToolContext& context, const ToolArguments& a)
{
    const QString file = a.Positional(0);
    // Without --code a document keeps the code its form was found in.
    std::optional<int> code;
    if (a.IsSet(QStringLiteral("code")))
        code = a.DisplayCode();
    // These bounds and defaults match the option help: top is 1 or more with a default of 1, and
    // lines is 22..56 with a default of 32.
    const qint64 top = a.Number(QStringLiteral("top"), 1, kNoMaximum, 1);
    const int lines = int(a.Number(QStringLiteral("lines"), 22, 56, 32));
    const bool numbers = a.IsSet(QStringLiteral("numbers"));

    AppState& state = context.state;
    // The screen height goes into the settings before the open; 56 at most fits the int16_t field.
    state.settings.LinesPerScreen = int16_t(lines);
    ViewerHost host;
    PrOpen(state, host, file);
    if (!state.doc.HasFile())
        return 1;
    // Without --code a document keeps the code its form was found in.
    if (code)
        state.doc.DisplayCode = *code;
    // The --code choice is applied above, after the open has set the document's own code.
    ScreenRequest request;
    request.topLine = top;
    request.linesPerScreen = lines;
    request.lineNumbers = numbers;
    const ScreenContent screen = BuildScreenText(state, request);
    QString out;
    // With --numbers, the column is printed one number per line, then a "--" line, then the text.
    if (numbers) {
        for (const QString& number : screen.lineNumbers)
            out += number + u'\n';
        out += QStringLiteral("--\n");
    }
    out += screen.text;
    // A missing final newline is added, so "a\nb" prints as "a\nb\n"; an empty screen prints
    // nothing.
    if (!screen.text.isEmpty() && !screen.text.endsWith(u'\n'))
        out += u'\n';
    ToolPrint(out);
    ResetDocumentState(state);
    return 0;
}

const ToolSyntax kDetectSyntax{
    {{QStringLiteral("FILE"), QStringLiteral("the files to look at"), ToolArgument::Any}},
    {Hidden(ForceOption())},
};

// One line per file, "NAME: ENCODING LINE-END", as detection finds it (whatever the setting
// says: it is what the viewer would find with detection on).
int RunDetect(ToolContext&, const ToolArguments& a)
{
    const QStringList files = a.PositionalsFrom(0);
    if (files.isEmpty())
        throw ToolUsageError(QStringLiteral("missing argument FILE"));
    int status = 0;
    QString out;
    for (const QString& name : files) {
        try {
            const FileAttributes attributes = GetFileAttributes(name);
            // Missing files and folders are thrown here so the catch below reports them like read
            // errors.
            if (!attributes.exists)
                throw RuntimeError(Err::FileNotFound, name);
            if (attributes.isFolder)
                throw RuntimeError(Err::PathFileAccess, name);
            const auto file = OpenFile(name, int(QIODevice::ReadOnly), FileShare::Shared);
            const TextForm form = ReadTextForm(*file, true);
            out +=
                name + QStringLiteral(": ") + EncodingName(form) + u' ' + LineEndName(form) + u'\n';
        } catch (const RuntimeError& e) {
            // The lines so far first, so that the error stands in the files' order.
            ToolPrint(out);
            // Cleared so that the final ToolPrint does not print these lines a second time.
            out.clear();
            ToolPrintError(QStringLiteral("kolbran-tool detect: ") + name + QStringLiteral(": ") +
                           e.Description());
            // A failed file marks the run as failed but does not stop the later files.
            status = 1;
        }
    }
    ToolPrint(out);
    return status;
}

}  // namespace

void RegisterViewerToolCommands(ToolRegistry& registry)
{
    registry.Add(
        QStringLiteral("detect"),
        QStringLiteral("prints each file's character code and line end as the viewer finds them"),
        kDetectSyntax, RunDetect, false);
    registry.Add(
        QStringLiteral("index"),
        QStringLiteral("builds the line index as the viewer does and prints the line count"),
        kIndexSyntax, RunIndex, false);
    registry.Add(QStringLiteral("view"),
                 QStringLiteral("prints the text the viewer shows for one screen"), kViewSyntax,
                 RunView, false);
}

}  // namespace kolbran
