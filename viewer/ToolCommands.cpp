#include "core/AppState.h"
#include "core/JapaneseCodes.h"
#include "core/ToolRegistry.h"
#include "viewer/LineLoader.h"
#include "viewer/ScreenText.h"
#include "viewer/ViewerHost.h"

namespace kolbran {

namespace {

const ToolSyntax kIndexSyntax{
    {{QStringLiteral("FILE"), QStringLiteral("the file to index")}},
    {{{QStringLiteral("no-limit")},
      {},
      QStringLiteral("use the index form without the line limit")},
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
    if (noLimit)
        UseDiskIndexForNextOpen(state);
    ViewerHost host;
    PrOpen(state, host, file);
    if (!state.doc.HasFile())
        return 1;
    ToolPrint(QString::number(state.doc.LineCount) + u'\n');
    ResetDocumentState(state);
    return 0;
}

int RunView(ToolContext& context, const ToolArguments& a)
{
    const QString file = a.Positional(0);
    const int code = a.DisplayCode();
    const qint64 top = a.Number(QStringLiteral("top"), 1, kNoMaximum, 1);
    const int lines = int(a.Number(QStringLiteral("lines"), 22, 56, 32));
    const bool numbers = a.IsSet(QStringLiteral("numbers"));

    AppState& state = context.state;
    state.settings.LinesPerScreen = int16_t(lines);
    ViewerHost host;
    PrOpen(state, host, file);
    if (!state.doc.HasFile())
        return 1;
    state.doc.DisplayCode = code;
    ScreenRequest request;
    request.topLine = top;
    request.linesPerScreen = lines;
    request.lineNumbers = numbers;
    const ScreenContent screen = BuildScreenText(state, request);
    QString out;
    if (numbers) {
        for (const QString& number : screen.lineNumbers)
            out += number + u'\n';
        out += QStringLiteral("--\n");
    }
    out += screen.text;
    if (!screen.text.isEmpty() && !screen.text.endsWith(u'\n'))
        out += u'\n';
    ToolPrint(out);
    ResetDocumentState(state);
    return 0;
}

}  // namespace

void RegisterViewerToolCommands(ToolRegistry& registry)
{
    registry.Add(
        QStringLiteral("index"),
        QStringLiteral("builds the line index as the viewer does and prints the line count"),
        kIndexSyntax, RunIndex, false);
    registry.Add(QStringLiteral("view"),
                 QStringLiteral("prints the text the viewer shows for one screen"), kViewSyntax,
                 RunView, false);
}

}  // namespace kolbran
