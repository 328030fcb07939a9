// kolbran-tool find: the viewer's search result list without a window.
#include "core/AppState.h"

#include "core/Prompter.h"
#include "core/ToolRegistry.h"
#include "viewer/FileSearch.h"
#include "viewer/LineLoader.h"
#include "viewer/Search.h"
#include "viewer/ViewerHost.h"
#include <optional>

namespace kolbran {

namespace {

const ToolSyntax kFindSyntax{
    {{"TEXT", "the text to search for"}, {"FILE", "the file to search"}},
    {{{"case"}, {}, "letter case counts (ignored by default)"},
     DisplayCodeOption(),
     Hidden(ForceOption())},
};

int RunFind(ToolContext& context, const ToolArguments& a)
{
    const QStringList& positional = a.Positionals();
    const bool caseSensitive = a.IsSet("case");
    std::optional<int> code;
    if (a.IsSet(QStringLiteral("code")))
        code = a.DisplayCode();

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
    registry.Add(
        "find",
        "the viewer's search result list for TEXT: line number, tab, line text; then the heading",
        kFindSyntax, RunFind, false);
}

}  // namespace kolbran
