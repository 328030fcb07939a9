// kolbran-tool find: the viewer's search result list without a window.
#include "core/AppState.h"

#include <algorithm>
#include <optional>
#include "core/Prompter.h"
#include "core/ToolRegistry.h"
#include "viewer/FileSearch.h"
#include "viewer/LineLoader.h"
#include "viewer/Search.h"
#include "viewer/ViewerHost.h"

namespace kolbran {

namespace {

constexpr int kDisplayCodes[] = {0, 1, 2, 3, 9};

int Usage(const QString& problem)
{
    ToolPrintError(QStringLiteral("kolbran-tool find: ") + problem +
                   QStringLiteral(" (usage: kolbran-tool find TEXT FILE [--case] [--code N])"));
    return 2;
}

int RunFind(ToolContext& context)
{
    QStringList positional;
    bool caseSensitive = false;
    std::optional<int> code;
    const QStringList& args = context.args;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--case")) {
            caseSensitive = true;
        } else if (a == QLatin1String("--code")) {
            if (i + 1 >= args.size())
                return Usage(QStringLiteral("--code needs a value"));
            bool ok = false;
            code = args[++i].toInt(&ok);
            if (!ok || std::find(std::begin(kDisplayCodes), std::end(kDisplayCodes), *code) ==
                           std::end(kDisplayCodes))
                return Usage(QStringLiteral("--code must be 0, 1, 2, 3 or 9"));
        } else if (a == QLatin1String("--force")) {
            // Nothing is written: accepted like every subcommand accepts it.
        } else if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            return Usage(QStringLiteral("unknown option ") + a);
        } else {
            positional.append(a);
        }
    }
    if (positional.size() != 2)
        return Usage(QStringLiteral("TEXT and FILE are needed"));

    AppState& state = context.state;
    state.SearchString = positional[0];
    state.SearchCompareMode = caseSensitive ? 0 : 1;
    // Under the standard code most files are answered from their bytes in one pass; the
    // others are opened and searched as the viewer does.
    std::optional<SearchResults> found;
    if (code.value_or(0) == 0)
        found = FindInFileBytes(state, positional[1], state.SearchString, state.SearchCompareMode);
    if (!found) {
        ViewerHost host;
        PrOpen(state, host, positional[1]);
        if (!state.doc.HasFile())
            return 1;
        // Without --code a document keeps the code its form was found in.
        if (code)
            state.doc.DisplayCode = *code;
        SearchView view;
        found = BuildResultList(state, view);
    }
    const SearchResults& results = *found;
    QString out;
    for (size_t i = 0; i < results.lines.size(); ++i) {
        QStringView text = results.texts[qsizetype(i)];
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        else if (!state.doc.Form.IsLiteral() && state.doc.Form.lineEnd != LineEnd::CrLf &&
                 text.endsWith(state.doc.Form.lineEnd == LineEnd::Lf ? u'\n' : u'\r'))
            text.chop(1);
        out += QString::number(results.lines[i]);
        out += u'\t';
        out += text;
        out += u'\n';
    }
    out += results.heading + u'\n';
    ToolPrint(out);
    return 0;
}

}  // namespace

void RegisterSearchToolCommands(ToolRegistry& registry)
{
    registry.Add({QStringLiteral("find"), QStringLiteral("find TEXT FILE [--case] [--code N]"),
                  QStringLiteral("the viewer's search result list for TEXT: line number, tab, line text; "
                                 "then the heading"),
                  RunFind, false});
}

}  // namespace kolbran
