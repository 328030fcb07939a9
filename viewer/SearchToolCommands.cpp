// kolbran-tool find: the viewer's search result list without a window.
#include "core/AppState.h"

#include "core/Prompter.h"
#include "core/TextFormUtf8.h"
#include "core/ToolRegistry.h"
#include "viewer/FileSearch.h"
#include "viewer/LineLoader.h"
#include "viewer/Search.h"
#include "viewer/ViewerHost.h"
#include <charconv>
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
    TextForm form;
    // A UTF-8 file's found lines come as its bytes, written as they are where valid.
    FoundLineBytes utf8Lines;
    bool asBytes = false;
    if (code.value_or(0) == 0) {
        found = FindInFileBytes(state, positional[1], state.SearchString, state.SearchCompareMode,
                                0, &form, &utf8Lines);
        asBytes = found && form.IsUtf8();
    }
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
        form = state.doc.Form;
    }
    const SearchResults& results = *found;
    // The entries keep their line ends, which are left out here. (The one-pass search opens
    // no document: the form it read the file in is the one to go by.)
    const bool oneByteEnd = !form.IsLiteral() && form.lineEnd != LineEnd::CrLf;
    const char endByte = form.lineEnd == LineEnd::Lf ? '\n' : '\r';
    // Written a piece at a time: the buffer stays in the cache.
    constexpr qsizetype kPiece = 256 * 1024;
    QByteArray out;
    out.reserve(kPiece + 64 * 1024);
    for (size_t i = 0; i < results.lines.size(); ++i) {
        if (out.size() >= kPiece) {
            ToolPrintUtf8(out);
            out.resize(0);
        }
        char number[24];
        const auto written = std::to_chars(number, number + sizeof number, results.lines[i]);
        out.append(number, written.ptr - number);
        out += '\t';
        if (asBytes) {
            const qsizetype from = i == 0 ? 0 : utf8Lines.ends[i - 1];
            QByteArrayView line(utf8Lines.bytes.constData() + from, utf8Lines.ends[i] - from);
            if (line.endsWith("\r\n"))
                line.chop(2);
            else if (oneByteEnd && line.endsWith(endByte))
                line.chop(1);
            // Bytes of no character are shown as U+FFFD, as in the list.
            if (IsValidUtf8(line))
                out += line;
            else
                out += DecodeText(form, line).toUtf8();
        } else {
            QStringView text = results.texts[qsizetype(i)];
            if (text.endsWith(QStringLiteral("\r\n")))
                text.chop(2);
            else if (oneByteEnd && text.endsWith(QChar(endByte)))
                text.chop(1);
            out += text.toUtf8();
        }
        out += '\n';
    }
    out += results.heading.toUtf8();
    out += '\n';
    ToolPrintUtf8(out);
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
