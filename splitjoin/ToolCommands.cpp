/*
 * Adds the "split" and "join" commands of kolbran-tool on top of RunSplit and RunJoin. Before
 * splitting, Split checks for pieces that already exist and for leftover pieces after the new last
 * one, and stops with status 1 unless the user or --force allows the split. Join accepts either a
 * piece's name or the base name, and adds up the piece sizes for the progress total. Any outcome
 * other than Done gives exit status 1.
 */
#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Prompter.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"
#include "splitjoin/SplitJoin.h"

#include <QFileInfo>

namespace kolbran {

namespace {

const ToolSyntax kSplitSyntax{
    {{"FILE", "the file to cut"}},
    {{{"size-kb"},
      "N",
      "the size of a piece in KB: a multiple of 10 from 100 to 204800 (default 1440)"},
     {{"force"},
      {},
      "overwrite existing pieces and delete the files numbered after the last new piece"}}};
const ToolSyntax kJoinSyntax{{{"FILE", "any piece's name, or the name of the joined file"}},
                             OutputOptions()};

// Nothing, Refused and Failed all give exit status 1, so a cancelled run cannot be told apart from
// an error.
int Status(SplitJoinOutcome outcome)
{
    return outcome == SplitJoinOutcome::Done ? 0 : 1;
}

int Split(ToolContext& context, const ToolArguments& a)
{
    // The default is the window's scroll default in KB: 144 × 10 = 1440.
    const qint64 sizeKb = a.Number("size-kb", 0, kNoMaximum, kPieceScrollDefault * 10);
    // The limits are the scroll bar's range times 10, so 100 to 204800; for example, 105 or 50 is
    // rejected.
    if (sizeKb % 10 != 0 || sizeKb < kPieceScrollMin * 10 || sizeKb > kPieceScrollMax * 10)
        a.InvalidValue("size-kb", QStringLiteral("a multiple of 10 from %1 to %2")
                                      .arg(kPieceScrollMin * 10)
                                      .arg(kPieceScrollMax * 10));
    // For example, 1440 KB becomes scroll value 144, which is 1,474,560 bytes per piece.
    const int scrollValue = int(sizeKb / 10);
    const QString file = a.Positional(0);
    // The window replaces existing pieces silently; the tool asks first (--force answers).
    if (FileExists(file)) {
        const QString base = PieceBase(file);
        // A 3,000,000-byte file with 1440 KB pieces gives count 3, because 2 × 1,474,560 falls
        // short.
        const int64_t count =
            PieceCount(QFileInfo(FromNativeSeparators(file)).size(), PieceSize(scrollValue));
        // A split writes at most 999 pieces, so higher numbers are never overwritten.
        for (int n = 1; n <= std::min<int64_t>(count, kMaxPieces); ++n) {
            const QString piece = PieceName(base, n);
            if (!FileExists(piece))
                continue;
            const MsgAnswer answer = context.state.prompter.Message(
                QStringLiteral(u"「") + FileNamePart(piece) + QStringLiteral(u"」ﾌｧｲﾙは既に存在します。") +
                    context.state.settings.LineBreak + QStringLiteral(u"上書きしますか？"),
                MsgIcon::Warning, MsgButtons::YesNo, QStringLiteral(u"名前を付けて保存"));
            if (answer != MsgAnswer::Yes)
                return 1;
            // One Yes covers every existing piece, so the loop stops at the first piece it finds.
            break;
        }
        // Files a later join would read after the new pieces: refused unless --force.
        const QStringList leftovers =
            LeftoverPieces(base, int(std::min<int64_t>(count, kMaxPieces)));
        // The Yes/No question of RunSplit is replaced here by a refusal; only --force lets the
        // split delete the leftovers.
        if (!leftovers.isEmpty() && !a.IsSet("force")) {
            QStringList names;
            for (const QString& leftover : leftovers)
                names.append(FileNamePart(FromNativeSeparators(leftover)));
            context.state.prompter.Message(
                QStringLiteral(u"分割ﾌｧｲﾙの後に続くﾌｧｲﾙがあります (--force で削除します): ") +
                    names.join(QStringLiteral(", ")),
                MsgIcon::Warning, MsgButtons::Ok, {});
            return 1;
        }
    }
    return Status(RunSplit(context.state, file, scrollValue, {}, ToolProgressHook(context, file)));
}

int Join(ToolContext& context, const ToolArguments& a)
{
    // PieceBase cuts at the first "." anywhere in the path, so a dot in a folder name moves the
    // base.
    QString file = a.Positional(0);
    // The base itself names the pieces when the joined file is gone.
    if (!FileExists(file) && FileExists(PieceName(PieceBase(file), 1)))
        file = PieceName(PieceBase(file), 1);
    JoinOptions options;
    // Without -o, the output is the base, which is the name the split started from.
    options.output = a.Value("o", PieceBase(file));
    options.confirmOverwrite = true;
    int64_t bytes = 0;
    const QString base = PieceBase(file);
    // Only 001 up to the first missing number are counted, matching what RunJoin reads.
    for (int n = 1, count = ExistingPieceCount(base); n <= count; ++n)
        bytes += QFileInfo(FromNativeSeparators(PieceName(base, n))).size();
    options.progress = ToolProgressHook(context, bytes);
    return Status(RunJoin(context.state, file, options));
}

}  // namespace

void RegisterSplitJoinToolCommands(ToolRegistry& registry)
{
    registry.Add("split",
                 "cuts FILE into numbered pieces of N KB (a multiple of 10 from 100 to 204800; "
                 "default 1440)",
                 kSplitSyntax, Split, false);
    registry.Add("join",
                 "joins the pieces that belong to FILE (any piece's name, or the base) into OUT",
                 kJoinSyntax, Join, false);
}

}  // namespace kolbran
