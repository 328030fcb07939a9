#include "core/ToolRegistry.h"

#include "core/AppState.h"
#include "core/Guards.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "core/ToolProgress.h"

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kolbran {

namespace {
void WriteBytes(FILE* stream, QByteArray bytes)
{
    // A result line on the terminal that shows the progress line would be drawn after it.
#ifdef Q_OS_UNIX
    static const bool stdoutIsTerminal = isatty(1) == 1;
    if (stream == stderr || stdoutIsTerminal)
        ToolProgress::MakeRoom();
#endif
    // A CR is looked for first: far quicker than looking for the pair in a long text.
    if (bytes.contains('\r'))
        bytes.replace("\r\n", "\n");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void Write(FILE* stream, const QString& text)
{
    WriteBytes(stream, text.toUtf8());
}
}  // namespace

ToolHandler ReportingRuntimeErrors(ToolHandler run)
{
    return [run = std::move(run)](ToolContext& c, const ToolArguments& a) {
        try {
            return run(c, a);
        } catch (const RuntimeError& e) {
            ReportError(c.state, e, 0);
            return 1;
        }
    };
}

void ToolRegistry::Add(const QString& name, const QString& summary, const ToolSyntax& syntax,
                       ToolHandler handler, bool needsGui)
{
    ToolCommand command{name, summary, syntax, {}, needsGui};
    command.run = [name, summary, syntax, handler = std::move(handler)](ToolContext& context) {
        try {
            const ToolArguments arguments(syntax, context.args);
            if (arguments.HelpRequested()) {
                ToolPrint(ToolHelpText(name, summary, syntax));
                return 0;
            }
            // Only --force answers the overwrite questions with yes (not a value that reads
            // "--force").
            for (const ToolOption& o : syntax.options)
                if (o.names.first() == ForceOption().names.first())
                    context.prompter.SetAnswerYes(arguments.IsSet(o.names.first()));
            return handler(context, arguments);
        } catch (const ToolUsageError& e) {
            ToolPrintError(ToolUsageErrorText(name, e.Problem(), syntax));
            return kToolUsageStatus;
        }
    };
    commands_.push_back(std::move(command));
}

void ToolPrint(const QString& text)
{
    Write(stdout, text);
}

void ToolPrintUtf8(QByteArray bytes)
{
    WriteBytes(stdout, std::move(bytes));
}

void ToolPrintError(const QString& text)
{
    Write(stderr, text.endsWith(u'\n') ? text : text + u'\n');
    std::fflush(stderr);
}

}  // namespace kolbran
