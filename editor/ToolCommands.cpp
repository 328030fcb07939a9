#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/RuntimeError.h"
#include "core/ToolRegistry.h"
#include "editor/WholeFileReplace.h"
#include "viewer/LineLoader.h"
#include "viewer/SpliceLines.h"
#include "viewer/ToolViewerHost.h"

#include <QFile>

#include <algorithm>

#include <optional>

namespace kolbran {

namespace {

const ToolSyntax kReplaceSyntax{{{"FROM", "the text to replace (not empty)"},
                                 {"TO", "the text put in its place"},
                                 {"FILE", "the file"}},
                                OutputOptions()};
const ToolSyntax kSpliceSyntax{
    {{"FILE", "the file"},
     {"FIRST", "the first line replaced"},
     {"LAST", "the last line replaced"}},
    ToolOptions{{{"text-file"}, "T", "the UTF-8 text put in place of the lines", false, true},
                {{"delete"}, {}, "delete the lines"}} +
        OutputOptions(),
    "FILE FIRST LAST (--text-file T | --delete) [-o OUT] [--force]"};

// The largest text file splice puts in (it is held in memory while converted).
constexpr qint64 kSpliceTextLimit = qint64(64) << 20;

// With FILE open as the document: the guards of the rewrite in place (then the document is
// locked) or of the output name. nullopt to go on, else the exit status.
std::optional<int> PrepareTarget(AppState& state, const QString& file, const QString& out)
{
    if (out.isEmpty()) {
        if (RefuseProtected(state, true) == 1)
            return 1;
        LockDocument(state);
        return std::nullopt;
    }
    if (SamePath(out, file)) {
        ToolPrintError(QStringLiteral(u"「") + out + QStringLiteral(u"」は入力ファイルと同じです。"));
        return 1;
    }
    if (CheckSaveTarget(state, out) != SaveTarget::Allowed)
        return 1;
    return std::nullopt;
}

int RunReplace(ToolContext& context, const ToolArguments& a)
{
    const QStringList& positional = a.Positionals();
    const QString out = a.Value("o");
    if (positional[0].isEmpty())
        ToolArguments::Invalid("FROM", positional[0], QStringLiteral("a text that is not empty"));

    AppState& state = context.state;
    ToolViewerHost host(context, positional[2]);
    bool unchanged = false;
    try {
        // The replacement reads the file line by line itself; the index it opens with stays
        // on disk, so that the tool's memory does not grow with the document.
        UseDiskIndexForNextOpen(state);
        PrOpen(state, host, positional[2]);
        if (!state.doc.HasFile())
            return 1;
        if (const auto exit = PrepareTarget(state, positional[2], out)) {
            ResetDocumentState(state);
            return *exit;
        }
        WholeFileReplaceOptions options;
        options.output = out;
        // The second pass, over the lines indexed by the first.
        const auto step = ToolProgressHook(context, positional[2]);
        options.onChunk = [&](int64_t, int64_t last) { step(last, state.doc.LineCount); };
        unchanged = ChiKanAll(state, positional[0], positional[1], options).unchanged;
    } catch (const RuntimeError& e) {
        ReportError(state, e, 0);
        ResetDocumentState(state);
        return 1;
    }
    ResetDocumentState(state);
    if (unchanged)
        ToolPrint(positional[2] + QStringLiteral(": unchanged\n"));  // the file and its backup as they were
    ToolPrintError(QStringLiteral(u"置換処理は完了しました。"));
    return 0;
}

int RunSplice(ToolContext& context, const ToolArguments& a)
{
    const QStringList& positional = a.Positionals();
    const QString out = a.Value("o");
    const QString textFile = a.Value("text-file");
    const bool remove = a.IsSet("delete");
    if (remove == !textFile.isEmpty())
        throw ToolUsageError(QStringLiteral("give one of --text-file T and --delete"));
    // The upper bound depends on the document: checked once it is open.
    const qint64 first = a.PositionalNumber(1, 1, kNoMaximum);
    const qint64 last = a.PositionalNumber(2, first - 1, kNoMaximum);

    std::optional<QString> text;
    if (!remove) {
        // The text is held whole while it is converted: only a regular file, and one of a
        // size that memory can take several times over.
        const FileAttributes kind = GetFileAttributes(textFile);
        if (kind.exists && (kind.isFolder || kind.special)) {
            ToolPrintError(QStringLiteral(u"「") + textFile +
                           QStringLiteral(u"」は通常のﾌｧｲﾙではないため開けません。"));
            return 1;
        }
        QFile t(FromNativeSeparators(textFile));
        if (!t.open(QIODevice::ReadOnly)) {
            ToolPrintError(QStringLiteral(u"「") + textFile + QStringLiteral(u"」ﾌｧｲﾙはありません。"));
            return 1;
        }
        const QByteArray bytes =
            t.size() > kSpliceTextLimit ? QByteArray() : t.read(kSpliceTextLimit + 1);
        if (t.size() > kSpliceTextLimit || bytes.size() > kSpliceTextLimit) {
            ToolPrintError(QStringLiteral(u"「") + textFile +
                           QStringLiteral(u"」は 64 MB を超えるため挿入できません。"));
            return 1;
        }
        text = QString::fromUtf8(bytes);
    }

    AppState& state = context.state;
    ToolViewerHost host(context, positional[0]);
    bool unchanged = false;
    try {
        // Any line of the document, and memory that does not grow with it.
        UseDiskIndexForNextOpen(state);
        PrOpen(state, host, positional[0]);
        if (!state.doc.HasFile())
            return 1;
        if (const int64_t count = state.doc.LineCount; last > count) {
            ResetDocumentState(state);
            ToolArguments::Invalid("LAST", positional[2],
                                   QStringLiteral("a whole number from %1 to %2").arg(first - 1).arg(count));
        }
        if (const auto exit = PrepareTarget(state, positional[0], out)) {
            ResetDocumentState(state);
            return *exit;
        }
        SpliceIo io;
        io.output = out;
        // The second pass: the new file written, about as long as the old one.
        const auto step = ToolProgressHook(context, positional[0]);
        int64_t written = 0;
        io.write = [&](QFile& file, const char* data, qint64 length) {
            step(written, state.doc.FileLength);
            const qint64 n = file.write(data, length);
            written += std::max<qint64>(n, 0);
            return n;
        };
        unchanged = SpliceLines(state, LineNumber(first), LineNumber(last), text, io);
    } catch (const RuntimeError& e) {
        ReportError(state, e, 0);
        ResetDocumentState(state);
        return 1;
    }
    ResetDocumentState(state);
    if (unchanged)
        ToolPrint(positional[0] + QStringLiteral(": unchanged\n"));  // the file and its backup as they were
    return 0;
}

}  // namespace

void RegisterEditorToolCommands(ToolRegistry& registry)
{
    registry.Add("replace",
                 "replaces FROM by TO in the whole file, as the editor's whole-file replacement",
                 kReplaceSyntax, RunReplace, false);
    registry.Add("splice",
                 "puts a text in place of lines FIRST..LAST, or deletes them, as the editor saves",
                 kSpliceSyntax, RunSplice, false);
}

}  // namespace kolbran
