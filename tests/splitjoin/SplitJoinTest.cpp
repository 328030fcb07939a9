/*
 * Tests the splitting of a file into numbered pieces and the joining of them back, mostly through
 * RunSplit and RunJoin with an AppState whose prompter is scripted, and partly through Bunkatsu
 * fed from an in-memory buffer. Each fixture test works in a fresh temporary folder whose whole
 * path must hold no dot, because a piece base is cut at the first dot of the whole path. The
 * scripted prompter records every message and dialog, so tests can check exact texts, icons and
 * buttons. Its queued answers and file names are used up in order by the code under test. On
 * Linux, /proc/self/fd is read to check that no replaced piece stays held open.
 */
#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/RuntimeError.h"
#include "splitjoin/SplitJoin.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using namespace kolbran;

namespace {

// A fixed seed gives the same bytes on every run, so a failing case repeats exactly.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // An ASSERT in a void helper returns only from the helper; the calling test goes on and
    // reports the failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // The marker makes a missing file differ from any expected content, including the empty output
    // that JoinWithoutPiece001 expects.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Piece bases stop at the first "." of the whole path: the folder must have none.
QString TempTemplate()
{
    // QTemporaryDir replaces the XXXXXX with random characters. The prefix has no dot, but the
    // system temp path could still hold one, which SetUp checks.
    return QDir::tempPath() + QStringLiteral("/kolbran_splitjoin_XXXXXX");
}

class SplitJoinTest : public ::testing::Test {
protected:
    // With a dot anywhere in the folder path, PieceBase would cut inside the folder name, and
    // pieces would land outside the folder under other names.
    void SetUp() override { ASSERT_FALSE(dir.path().contains(u'.')); }
    QTemporaryDir dir{TempTemplate()};
    test::ScriptedPrompter prompter;
    // Declared after prompter so that it is built on a prompter that already exists.
    AppState state{prompter};

    QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST(PieceNames, BaseIsCutAtTheFirstDotOfTheWholePath)
{
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"C:\\data\\movie.avi", "C:\\data\\movie"},
        {"C:\\my.dir\\data.bin", "C:\\my"},
        {"/tmp/a.b.c", "/tmp/a"},
        {"/tmp/noext", "/tmp/noext"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PieceBase(QString::fromUtf8(c.path)), QString::fromUtf8(c.base)) << c.path;
    // The piece number is appended as three zero-padded digits.
    EXPECT_EQ(PieceName(QStringLiteral("C:\\data\\movie"), 1), QStringLiteral("C:\\data\\movie.001"));
    EXPECT_EQ(PieceName(QStringLiteral("x"), 999), QStringLiteral("x.999"));
    EXPECT_EQ(PieceSize(kPieceScrollDefault), 1'474'560);
}

TEST(PieceNames, CountAndSmallestFittingSize)
{
    // A zero-byte file still makes one piece, an empty .001.
    EXPECT_EQ(PieceCount(0, PieceSize(144)), 1);
    // 3,000,000 / 1,474,560 is about 2.03, which rounds up to 3 pieces.
    EXPECT_EQ(PieceCount(3'000'000, PieceSize(144)), 3);
    // An exact multiple gives no extra empty piece.
    EXPECT_EQ(PieceCount(2 * 1'474'560, PieceSize(144)), 2);
    // The largest size that fits in kMaxPieces pieces at the smallest scroll value; one byte more
    // needs the next value.
    const int64_t limitAtSmallest = int64_t(kMaxPieces) * PieceSize(kPieceScrollMin);
    EXPECT_EQ(SmallestFittingScrollValue(0), kPieceScrollMin);
    EXPECT_EQ(SmallestFittingScrollValue(limitAtSmallest), kPieceScrollMin);
    EXPECT_EQ(SmallestFittingScrollValue(limitAtSmallest + 1), kPieceScrollMin + 1);
    const int64_t limitAtLargest = int64_t(kMaxPieces) * PieceSize(kPieceScrollMax);
    EXPECT_EQ(SmallestFittingScrollValue(limitAtLargest), kPieceScrollMax);
    // When even the largest piece size cannot hold the file in kMaxPieces pieces, there is no
    // value at all.
    EXPECT_EQ(SmallestFittingScrollValue(limitAtLargest + 1), std::nullopt);
}

TEST_F(SplitJoinTest, SplitsAtTheDefaultSizeAndJoinsBackTheSameBytes)
{
    const QByteArray data = RandomBytes(3'000'000, 1);
    WriteFile(Path("movie.avi"), data);
    ASSERT_EQ(RunSplit(state, Path("movie.avi"), kPieceScrollDefault), SplitJoinOutcome::Done);
    EXPECT_EQ(QFileInfo(Path("movie.001")).size(), 1'474'560);
    EXPECT_EQ(QFileInfo(Path("movie.002")).size(), 1'474'560);
    // 3,000,000 − 2 × 1,474,560 = 50,880 bytes are left for the last piece.
    EXPECT_EQ(QFileInfo(Path("movie.003")).size(), 50'880);
    EXPECT_FALSE(QFileInfo::exists(Path("movie.004")));
    // A successful split shows nothing.
    EXPECT_TRUE(prompter.prompts.isEmpty()) << "no completion message";

    JoinOptions options;
    options.output = Path("joined.avi");
    // The join starts from the second piece, yet the output equals the whole data, so it reads
    // from .001 on.
    ASSERT_EQ(RunJoin(state, Path("movie.002"), options), SplitJoinOutcome::Done);
    EXPECT_EQ(ReadAll(Path("joined.avi")), data);
    EXPECT_TRUE(prompter.prompts.isEmpty());
}

TEST_F(SplitJoinTest, EdgeSizes)
{
    const struct {
        qsizetype size;
        int scroll;
        QList<qint64> pieces;
    } cases[] = {
        {0, 144, {0}},
        {102'400, 10, {102'400}},
        {204'800, 10, {102'400, 102'400}},
        {204'801, 10, {102'400, 102'400, 1}},
        {5000, 10, {5000}},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so pieces of an earlier case are not counted.
        QTemporaryDir sub(TempTemplate());
        const QByteArray data = RandomBytes(c.size, quint32(c.size));
        WriteFile(sub.filePath("src.bin"), data);
        ASSERT_EQ(RunSplit(state, sub.filePath("src.bin"), c.scroll), SplitJoinOutcome::Done);
        QList<qint64> sizes;
        // Counts the consecutive pieces up to the first missing number, in the same three-digit
        // form as PieceName.
        for (int n = 1; QFileInfo::exists(sub.filePath(QStringLiteral("src.%1").arg(n, 3, 10, QChar(u'0')))); ++n)
            sizes.append(QFileInfo(sub.filePath(QStringLiteral("src.%1").arg(n, 3, 10, QChar(u'0')))).size());
        EXPECT_EQ(sizes, c.pieces) << c.size;
        JoinOptions options;
        options.output = sub.filePath("back.bin");
        ASSERT_EQ(RunJoin(state, sub.filePath("src.001"), options), SplitJoinOutcome::Done);
        EXPECT_EQ(ReadAll(sub.filePath("back.bin")), data) << c.size;
    }
}

TEST_F(SplitJoinTest, FolderNameWithADotCutsTheBaseThere)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("my.dir"));
    WriteFile(Path("my.dir/data.bin"), RandomBytes(300'000, 2));
    // The base becomes "<dir>/my", so the pieces go into the parent folder and not into my.dir.
    ASSERT_EQ(RunSplit(state, Path("my.dir/data.bin"), 10), SplitJoinOutcome::Done);
    EXPECT_EQ(QFileInfo(Path("my.001")).size(), 102'400);
    // 300,000 − 204,800 = 95,200 bytes in the third piece.
    EXPECT_EQ(QFileInfo(Path("my.003")).size(), 300'000 - 2 * 102'400);
    EXPECT_FALSE(QFileInfo::exists(Path("my.dir/data.001")));
}

TEST_F(SplitJoinTest, ExistingPiecesAreOverwrittenAndFilesAfterThemGoOnlyWhenTheUserSaysSo)
{
    const QByteArray data = RandomBytes(1000, 4);
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        SCOPED_TRACE(answer == MsgAnswer::Yes ? "yes" : "no");
        prompter.prompts.clear();
        // The stale .001 is 500,000 bytes, while the new source needs only one piece. .002 and
        // .003 are what a join would read after it. .005 sits past the gap at .004, so the
        // question counts 2 files and never touches it.
        WriteFile(Path("a.001"), RandomBytes(500'000, 3));
        WriteFile(Path("a.002"), "mine");
        WriteFile(Path("a.003"), "mine");
        WriteFile(Path("a.005"), "unrelated");
        WriteFile(Path("a.txt"), data);
        // The answer is queued before the run; the single question consumes it.
        prompter.answers.enqueue(answer);
        ASSERT_EQ(RunSplit(state, Path("a.txt"), kPieceScrollDefault), SplitJoinOutcome::Done);
        // One question, naming the first of the files a join would read after the piece.
        ASSERT_EQ(prompter.prompts.size(), 1);
        EXPECT_EQ(prompter.prompts[0].text,
                  QStringLiteral(u"「a.002」以降の2個のﾌｧｲﾙは分割ﾌｧｲﾙと一緒に結合されます。\r\n削除しますか？"));
        EXPECT_EQ(prompter.prompts[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(ReadAll(Path("a.001")), data);
        EXPECT_EQ(QFileInfo::exists(Path("a.002")), answer == MsgAnswer::No);
        EXPECT_EQ(QFileInfo::exists(Path("a.003")), answer == MsgAnswer::No);
        EXPECT_TRUE(QFileInfo::exists(Path("a.005")));
    }
}

TEST_F(SplitJoinTest, AReadOnlyPieceRefusesTheSplitBeforeAnythingIsWritten)
{
    WriteFile(Path("a.txt"), RandomBytes(300'000, 5));
    WriteFile(Path("a.001"), "old");
    WriteFile(Path("a.002"), "locked");
    // Every existing piece is checked before any is written, so one read-only piece leaves a.001
    // holding "old".
    ASSERT_TRUE(QFile::setPermissions(Path("a.002"), QFile::ReadOwner));
    EXPECT_EQ(RunSplit(state, Path("a.txt"), 10), SplitJoinOutcome::Failed);
    EXPECT_EQ(ReadAll(Path("a.001")), "old");
    EXPECT_EQ(ReadAll(Path("a.002")), "locked");
    EXPECT_FALSE(QFileInfo::exists(Path("a.003")));
    EXPECT_EQ(prompter.Messages().size(), 1);  // the error report
    // Gives the owner write permission back before the folder is removed.
    QFile::setPermissions(Path("a.002"), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(SplitJoinTest, JoinStopsAtTheFirstMissingNumber)
{
    WriteFile(Path("p.001"), "one-");
    WriteFile(Path("p.002"), "two-");
    WriteFile(Path("p.004"), "four");
    JoinOptions options;
    options.output = Path("out.bin");
    // Starting at p.004 still reads from p.001, and the gap at p.003 ends the join, so "four" is
    // never read.
    ASSERT_EQ(RunJoin(state, Path("p.004"), options), SplitJoinOutcome::Done);
    EXPECT_EQ(ReadAll(Path("out.bin")), "one-two-");
}

TEST_F(SplitJoinTest, JoinWithoutPiece001CreatesAnEmptyOutputAndReplacesAnOldOne)
{
    WriteFile(Path("q.txt"), "text");
    WriteFile(Path("out.bin"), "old content");
    JoinOptions options;
    options.output = Path("out.bin");
    // q.txt has base q and there is no q.001: the join reads nothing, yet it succeeds and
    // truncates the old output to empty.
    ASSERT_EQ(RunJoin(state, Path("q.txt"), options), SplitJoinOutcome::Done);
    EXPECT_EQ(ReadAll(Path("out.bin")), QByteArray());
}

TEST_F(SplitJoinTest, NamesThatDoNothingOrAreMissing)
{
    // An empty name and wildcard names do nothing and show nothing.
    EXPECT_EQ(RunSplit(state, QString(), 144), SplitJoinOutcome::Nothing);
    EXPECT_EQ(RunSplit(state, Path("*.avi"), 144), SplitJoinOutcome::Nothing);
    EXPECT_EQ(RunJoin(state, Path("*.001")), SplitJoinOutcome::Nothing);
    EXPECT_TRUE(prompter.prompts.isEmpty());

    const QString missing = Path("none.bin");
    // A missing file is refused with one plain message, for split and join alike.
    EXPECT_EQ(RunSplit(state, missing, 144), SplitJoinOutcome::Refused);
    EXPECT_EQ(RunJoin(state, missing), SplitJoinOutcome::Refused);
    ASSERT_EQ(prompter.prompts.size(), 2);
    for (const auto& p : prompter.prompts) {
        EXPECT_EQ(p.text, QStringLiteral(u"「") + missing + QStringLiteral(u"」ﾌｧｲﾙはありません。"));
        EXPECT_EQ(p.icon, MsgIcon::None);
    }
    // None of these calls leaves any file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(SplitJoinTest, SplitNeedingMoreThan999PiecesIsRefusedBeforeWriting)
{
    QFile big(Path("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing one byte past the limit at scroll value 10 makes the file without writing its
    // bytes.
    ASSERT_TRUE(big.resize(int64_t(kMaxPieces) * PieceSize(10) + 1));  // sparse
    big.close();
    EXPECT_EQ(RunSplit(state, Path("big.bin"), 10), SplitJoinOutcome::Refused);
    ASSERT_EQ(prompter.Messages(),
              QStringList{QStringLiteral(u"分割数が999を超えるため分割できません。\r\n分割量を110 KB 以上にしてください。")});
    EXPECT_EQ(prompter.prompts[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(QFileInfo::exists(Path("big.001")));
}

TEST_F(SplitJoinTest, SplittingAPieceUnderItsOwnNameIsRefused)
{
    WriteFile(Path("movie.002"), "keep me");
    // Base movie would make movie.002 a piece name, so the split would overwrite its own source;
    // it is refused before movie.001 is written.
    EXPECT_EQ(RunSplit(state, Path("movie.002"), 10), SplitJoinOutcome::Refused);
    EXPECT_EQ(prompter.Messages(), QStringList{QStringLiteral(u"元ファイルと同名のファイル名は使用できません。")});
    EXPECT_EQ(ReadAll(Path("movie.002")), "keep me");
    EXPECT_FALSE(QFileInfo::exists(Path("movie.001")));
}

TEST_F(SplitJoinTest, JoinAsksForTheOutputAndRefusesThePiecesOwnNames)
{
    WriteFile(Path("m.001"), "abc");
    WriteFile(Path("m.002"), "def");

    // Cancel: nothing happens.
    EXPECT_EQ(RunJoin(state, Path("m.001")), SplitJoinOutcome::Nothing);
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].kind, QStringLiteral("save"));
    EXPECT_EQ(prompter.prompts[0].request.title, QStringLiteral(u"復元するファイル名を入力してください。"));
    EXPECT_EQ(prompter.prompts[0].request.filter,
              QStringLiteral(u"圧縮ﾌｧｲﾙ(*.LZH)|*.LZH|実行ﾌｧｲﾙ(*.EXE)|*.EXE|全てのﾌｧｲﾙ(*.*)|*.*"));
    // The suggested name is the piece base.
    EXPECT_EQ(prompter.prompts[0].request.initialName, Path("m"));

    // Picking any existing piece as the output is refused with a critical message, and both pieces
    // stay intact.
    for (const char* taken : {"m.001", "m.002"}) {
        prompter.prompts.clear();
        prompter.fileNames.enqueue(Path(taken));
        EXPECT_EQ(RunJoin(state, Path("m.001")), SplitJoinOutcome::Refused) << taken;
        ASSERT_EQ(prompter.Messages(), QStringList{QStringLiteral(u"元ファイルと同名のファイル名は使用できません。")});
        EXPECT_EQ(prompter.prompts.last().icon, MsgIcon::Critical);
    }
    EXPECT_EQ(ReadAll(Path("m.001")), "abc");
    EXPECT_EQ(ReadAll(Path("m.002")), "def");

    prompter.fileNames.enqueue(Path("m"));
    // Started from m.002, the join still writes the pieces in order from m.001.
    EXPECT_EQ(RunJoin(state, Path("m.002")), SplitJoinOutcome::Done);
    EXPECT_EQ(ReadAll(Path("m")), "abcdef");
}

TEST_F(SplitJoinTest, ConfirmedOverwriteAsksAndDeclineKeepsTheOldOutput)
{
    WriteFile(Path("m.001"), "new");
    WriteFile(Path("out"), "old");
    JoinOptions options;
    options.output = Path("out");
    options.confirmOverwrite = true;
    // With no answer queued, the overwrite question is not approved, so the join is refused and
    // the old output stays.
    EXPECT_EQ(RunJoin(state, Path("m.001"), options), SplitJoinOutcome::Refused);
    EXPECT_EQ(ReadAll(Path("out")), "old");
    prompter.answers.enqueue(MsgAnswer::Yes);
    EXPECT_EQ(RunJoin(state, Path("m.001"), options), SplitJoinOutcome::Done);
    EXPECT_EQ(ReadAll(Path("out")), "new");
}

TEST_F(SplitJoinTest, ASplitCutShortLeavesEveryPieceWholeAndNoTemporaryFile)
{
    // The source ends 25 bytes into a split of 40 into four pieces; then a complete split
    // over the same pieces, of which the second is a link.
    for (const qsizetype have : {qsizetype(25), qsizetype(40)}) {
        SCOPED_TRACE(have);
        for (int n = 1; n <= 4; ++n)
            WriteFile(Path(QStringLiteral("p.00%1").arg(n)), "old " + QByteArray::number(n));
        if (have == 40) {
            ASSERT_TRUE(QFile::rename(Path("p.002"), Path("kept")));
            // p.002 becomes a symbolic link to kept. After a full split the link is still there,
            // and kept holds bytes 10..19, so the new content lands in the link's target.
            ASSERT_TRUE(QFile::link(Path("kept"), Path("p.002")));
        }
        const QByteArray data = RandomBytes(have, 8);
        QBuffer source;
        source.setData(data);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        if (have < 40) {
            try {
                Bunkatsu(source, 40, Path("p"), 10);
                ADD_FAILURE() << "no error";
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.Number(), Err::InputPastEnd);
            }
            for (int n = 1; n <= 4; ++n)
                EXPECT_EQ(ReadAll(Path(QStringLiteral("p.00%1").arg(n))),
                          "old " + QByteArray::number(n));
        } else {
            EXPECT_EQ(Bunkatsu(source, 40, Path("p"), 10), 4);
            for (int n = 1; n <= 4; ++n)
                EXPECT_EQ(ReadAll(Path(QStringLiteral("p.00%1").arg(n))),
                          data.mid((n - 1) * 10, 10));
            EXPECT_TRUE(QFileInfo(Path("p.002")).isSymLink());
            EXPECT_EQ(ReadAll(Path("kept")), data.mid(10, 10));
        }
        // Hidden .kolbran-* files must not remain in either outcome.
        EXPECT_EQ(
            QDir(dir.path()).entryList({QStringLiteral(".kolbran-*")}, QDir::Files | QDir::Hidden),
            QStringList());
    }
}

#ifdef Q_OS_LINUX
// Files in `folder` this process still holds open though they have no name any more.
QStringList HeldDeletedFiles(const QString& folder)
{
    QStringList held;
    // Each open descriptor appears here as a link whose target gets " (deleted)" appended once the
    // file has no name left.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        // The folder is given in canonical form because these targets are resolved paths.
        if (target.startsWith(folder) && target.endsWith(QStringLiteral(" (deleted)")))
            held.append(target);
    }
    return held;
}

TEST_F(SplitJoinTest, ReplacedPiecesAreFreedWhenTheSplitEndsAndNeverWrittenInto)
{
    // 40 pieces (two batches) over old ones, the source whole or cut short in the second
    // batch; an old piece with a second name keeps its bytes under that name.
    for (const qsizetype have : {qsizetype(400), qsizetype(350)}) {
        SCOPED_TRACE(have);
        for (int n = 1; n <= 40; ++n)
            WriteFile(Path(QStringLiteral("q.%1").arg(n, 3, 10, QChar(u'0'))),
                      "old " + QByteArray::number(n));
        // Removed first, so that link() does not fail on the name left by the previous round.
        QFile::remove(Path("second"));
        // A hard link: q.003 and second are one file. second keeping "old 3" while q.003 holds new
        // bytes shows the piece was replaced by a new file, not written into.
        ASSERT_EQ(::link(QFile::encodeName(Path("q.003")).constData(),
                         QFile::encodeName(Path("second")).constData()),
                  0);
        const QByteArray data = RandomBytes(have, 9);
        QBuffer source;
        source.setData(data);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        try {
            // If Bunkatsu throws, the two checks here are skipped and the catch checks the
            // cut-short case instead.
            EXPECT_EQ(Bunkatsu(source, 400, Path("q"), 10), 40);
            EXPECT_EQ(have, 400);
        } catch (const RuntimeError& e) {
            EXPECT_LT(have, 400);
            EXPECT_EQ(e.Number(), Err::InputPastEnd);
        }
        // Bytes 20..29 arrive even when the source is cut short, because the first batch finished.
        EXPECT_EQ(ReadAll(Path("q.003")), data.mid(20, 10));
        EXPECT_EQ(ReadAll(Path("second")), "old 3");
        // q.040 belongs to the second batch, so it is replaced only when the source is whole.
        EXPECT_EQ(ReadAll(Path("q.040")), have == 400 ? data.mid(390, 10) : QByteArray("old 40"));
        EXPECT_EQ(HeldDeletedFiles(QFileInfo(dir.path()).canonicalFilePath()), QStringList());
    }
}

TEST_F(SplitJoinTest, APieceThatCannotBeReplacedStopsTheSplitAndLeavesNoTemporaryFile)
{
    // q.005 is a folder with a file in it: the first batch stops there while the second
    // is being written.
    for (int n = 1; n <= 40; ++n)
        if (n != 5)
            WriteFile(Path(QStringLiteral("q.%1").arg(n, 3, 10, QChar(u'0'))),
                      "old " + QByteArray::number(n));
    // A folder that holds a file cannot be replaced by a piece, so the split stops at the fifth
    // piece.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("q.005")));
    WriteFile(Path("q.005/inside"), "inside");
    const QByteArray data = RandomBytes(400, 10);
    QBuffer source;
    source.setData(data);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_THROW(Bunkatsu(source, 400, Path("q"), 10), RuntimeError);
    for (int n = 1; n <= 40; ++n) {
        if (n == 5)
            continue;
        SCOPED_TRACE(n);
        EXPECT_EQ(ReadAll(Path(QStringLiteral("q.%1").arg(n, 3, 10, QChar(u'0')))),
                  n < 5 ? data.mid((n - 1) * 10, 10) : "old " + QByteArray::number(n));
    }
    EXPECT_EQ(ReadAll(Path("q.005/inside")), "inside");
    EXPECT_EQ(
        QDir(dir.path()).entryList({QStringLiteral(".kolbran-*")}, QDir::Files | QDir::Hidden),
        QStringList());
    EXPECT_EQ(HeldDeletedFiles(QFileInfo(dir.path()).canonicalFilePath()), QStringList());
}
#endif

TEST_F(SplitJoinTest, ReadErrorsGoToTheErrorReport)
{
    WriteFile(Path("m.001"), "abc");
    // The output path is a folder, so the join fails and reports once, with a warning icon.
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    JoinOptions options;
    options.output = Path("out");
    EXPECT_EQ(RunJoin(state, Path("m.001"), options), SplitJoinOutcome::Failed);
    EXPECT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.prompts[0].icon, MsgIcon::Warning);
}

}  // namespace
