// kolbran-tool multi-find: the multi-file search without a window.
#include "core/TextForm.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/OutputFile.h"
#include "core/Prompter.h"
#include "core/ToolRegistry.h"
#include "core/ToolProgress.h"
#include "core/ToolStop.h"
#include "multifile/FileSet.h"
#include "multifile/MultiSearch.h"
#include "multifile/TreeSet.h"

#include <cerrno>
#include <functional>
#include <memory>

namespace kolbran {

namespace {

// TEXT and FOLDER are both required; --tree takes every regular file and leaves --pattern unused,
// and OutputOptions supplies -o.
const ToolSyntax kMultiFindSyntax{
    {{"TEXT", "the text to search for (not empty)"}, {"FOLDER", "the folder searched"}},
    ToolOptions{{{"tree"}, {}, "search every regular file of FOLDER's tree (no pattern)"},
                {{"case"}, {}, "letter case counts (ignored by default)"}} +
        OutputOptions() +
        ToolOptions{{{"pattern"}, "P", "the files searched (default *.txt)", false, true}}};

int RunMultiFind(ToolContext& context, const ToolArguments& a)
{
    const QStringList& positional = a.Positionals();
    const bool tree = a.IsSet("tree");
    const bool caseSensitive = a.IsSet("case");
    const QString output = a.Value("o");
    const QString pattern = a.Value("pattern", QStringLiteral("*.txt"));
    // An empty search text is refused through ToolArguments::Invalid.
    if (positional[0].isEmpty())
        ToolArguments::Invalid("TEXT", positional[0], QStringLiteral("a text that is not empty"));

    AppState& state = context.state;
    const QString folder = FromNativeSeparators(positional[1]);
    if (!IsFolder(folder)) {
        ReportError(state, RuntimeError(Err::PathNotFound, folder), 1);
        return 1;
    }
    // The save target is checked before any searching, so a refused -o ends the command with exit
    // code 1 and nothing searched.
    if (!output.isEmpty() && CheckSaveTarget(state, output) != SaveTarget::Allowed)
        return 1;

    QString text;   // the result box's text, CR LF ends
    bool problem = false;
    // Declared before emitText so the lambda can capture it; until it is assigned below, emitText
    // only gathers text.
    std::function<void()> flush;
    // Printed as each file ends, and in 1 MB pieces in between, so memory stays flat.
    auto emitText = [&](const QString& t) {
        text += t;
        // 1 << 20 is 1,048,576 characters.
        if (text.size() >= (1 << 20) && flush)
            flush();
    };

    QStringList paths;
    QStringList names;
    if (tree) {
        TreeSetHooks walkHooks;
        // An unreadable folder of the tree adds its error line and makes the exit code 1, and the
        // walk goes on.
        walkHooks.folderError = [&](const QString& name, const RuntimeError& e) {
            emitText(MultiSearchErrorLine(name, e));
            problem = true;
        };
        const TreeSet set = BuildTreeSet(folder, walkHooks);
        paths = set.files;
        names.reserve(paths.size());
        for (const QString& p : paths)
            names.append(TreeDisplayName(set, p));
        // A capped walk warns and sets exit code 1, but the files it did list are still searched.
        if (set.capped) {
            state.prompter.Message(TreeCapWarning(), MsgIcon::Warning);
            problem = true;
        }
    } else {
        names = FileSetNames(folder, pattern, FileSetUse::Search);
        for (const QString& n : names)
            paths.append(JoinPath(folder, n));
    }

    std::unique_ptr<OutputFile> out;
    if (!output.isEmpty()) {
        out = std::make_unique<OutputFile>(FromNativeSeparators(output));
        // Cleared so that any errno seen after the open comes from the open.
        errno = 0;
        if (!out->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            ReportWriteFailure(state, *out, output, Err::PathFileAccess);
            return 1;
        }
    }
    bool written = true;
    int writeErrno = 0;  // why the listing could not be written (a full disk)
    // What gathered goes out at each file's end (and every 1 MB).
    flush = [&] {
        if (text.isEmpty())
            return;
        // Standard output gets LF ends, while the -o file gets the same text as Shift_JIS with its
        // CR LF ends.
        ToolPrint(WithLfEnds(text));
        if (out) {
            const QByteArray bytes = ToSjis(text);
            // After the first failed or short write no more writes are tried, so writeErrno keeps
            // the errno of that failure.
            if (written) {
                errno = 0;
                written = out->write(bytes) == bytes.size();
                writeErrno = errno;
            }
        }
        text.clear();
    };
    // Sends out the folder error lines gathered during the tree walk, before any results.
    flush();

    MultiSearchOptions options;
    options.needle = positional[0];
    options.compareMode = caseSensitive ? 0 : 1;
    options.debugVariant = IsDebugFlag(state.settings, 0) == 1;
    // Without the result box rule, each result reaches emitText at once.
    options.boxRule = false;
    options.detect = DetectsTextForm(state.settings);
    MultiSearchHooks hooks;
    hooks.append = emitText;
    ToolFilesProgress progress(context, paths.size());
    // Always true, so this hook never cancels the search.
    hooks.step = [&] {
        progress.Step(0, 1);
        return true;
    };
    // Each file's results go out when it ends, and the progress counts index + 1 files done.
    hooks.fileDone = [&](qsizetype index, qsizetype) {
        flush();
        progress.File(index + 1);
    };
    state.SearchString = options.needle;
    const MultiSearchOutcome outcome = SearchFiles(paths, names, options, hooks);
    flush();
    if (outcome.failed > 0)
        problem = true;
    // With no file searched and none failed there was nothing to search: a warning, and exit code
    // 1.
    if (outcome.searched == 0 && outcome.failed == 0) {
        state.prompter.Message(QStringLiteral(u"対象ファイルがありません。"), MsgIcon::Warning);
        problem = true;
    }
    // The || stops early, so commit runs only when every write succeeded. The saved errno is put
    // back so the report names the write's own cause.
    if (out && (!written || !out->commit())) {
        if (!written)
            errno = writeErrno;
        ReportWriteFailure(state, *out, output, Err::DiskFull);
        return 1;
    }
    return problem ? 1 : 0;
}

}  // namespace

void RegisterMultiSearchToolCommands(ToolRegistry& registry)
{
    registry.Add("multi-find",
                 "every line holding TEXT in the files of FOLDER (or its whole tree): "
                 "name:0012:line; -o saves them "
                 "as the multi-file search does",
                 kMultiFindSyntax, RunMultiFind, false);
}

}  // namespace kolbran
