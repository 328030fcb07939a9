// The multi-file replacement: the three modes, one file's rewrite and the log.
#include "multifile/MultiReplace.h"

#include "common/ScriptedPrompter.h"
#include "common/ToolTestFixture.h"
#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/ToolRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

// Tests the multi-file replacement: ReplaceText and FullWidthKana on plain strings, LineReplacer
// on raw Shift_JIS and UTF-16 bytes, ReplaceInFile with its backup, cancel and refusal rules, the
// ReplaceLog text and how it holds entries back, ReplaceRun's batched commit, and the mreplace
// tool's multi-replace command. ReplaceFileTest sends each file through the order the log needs:
// BeginFile, ReplaceInFile, the OutcomeNote if it is not empty, then EndFile, with Finish closing
// the log. Every piece the log gives out is appended to one string, so a test can compare the
// exact text of a run. U turns the UTF-16 literals of the cases into QString.
QString U(const char16_t* s)
{
    return QString::fromUtf16(s);
}

TEST(ReplaceText, ModesOnText)
{
    struct Case {
        int mode;
        const char16_t* from;
        const char16_t* to;
        const char16_t* in;
        const char16_t* out;
    };
    // Mode 0 replaces from by to, case-sensitively, left to right, without searching the inserted
    // text again. Mode 1 joins a half-width letter and a following voiced or semi-voiced mark into
    // one full-width letter when the table has that form; otherwise it keeps the mark. Mode 2
    // widens ASCII letters only: digits, underscore, kana and the line end stay. Modes 1 and 2
    // take empty from and to.
    const Case cases[] = {
        {0, u"aa", u"a", u"aaaa\r\n", u"aa\r\n"},      // two matches, no re-scan
        {0, u"a", u"aa", u"aba", u"aabaa"},           // the replacement is not searched again
        {0, u"A", u"x", u"Aa", u"xa"},                // case-sensitive
        {0, u"\r\n", u"", u"a\r\n", u"a"},            // the line end is part of the line
        {1, u"", u"", u"ｶﾞｷﾞ\r\n", u"ガギ\r\n"},
        {1, u"", u"", u"ﾊﾟﾋﾞｳﾞ", u"パビヴ"},
        {1, u"", u"", u"ﾅﾞ", u"ナﾞ"},                 // ナ has no voiced form
        {1, u"", u"", u"ﾞｱﾟ", u"ﾞアﾟ"},               // lone marks stay
        {1, u"", u"", u"ﾜﾞｦﾞｯﾞ", u"ワﾞヲﾞッﾞ"},       // no voiced form in the table
        {1, u"", u"", u"｡｢｣､･ｰ", u"｡｢｣､･ー"},         // punctuation stays
        {2, u"", u"", u"Az09_ｱ\r\n", u"Ａｚ09_ｱ\r\n"},
    };
    // The input is printed on failure so a failing row can be found among the cases.
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceText(U(c.in), c.mode, U(c.from), U(c.to)), U(c.out)) << QString::fromUtf16(c.in).toStdString();
}

// Unicode's compatibility mapping is an independent table of the same JIS X 0201 → 0208
// correspondence: every half-width letter and each voiced / semi-voiced pair must agree with it,
// apart from ﾜﾞ and ｦﾞ, which have no form in the program's table.
TEST(ReplaceText, KanaTableAgreesWithCompatibilityMapping)
{
    // The loop covers the half-width letters; the two marks, 0xFF9E and 0xFF9F, are tried below as
    // the second argument.
    for (char16_t c = 0xFF66; c <= 0xFF9D; ++c) {
        // Starts as true, so the check after the call shows that FullWidthKana clears it when it
        // is given no mark (0).
        bool used = true;
        const QString half(QChar{c});
        // With no mark, the full-width result must equal the NFKC form of the single letter.
        EXPECT_EQ(QString(QChar(FullWidthKana(c, 0, &used))), half.normalized(QString::NormalizationForm_KC));
        EXPECT_FALSE(used);
        for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)}) {
            const QString nfkc = (half + QChar(mark)).normalized(QString::NormalizationForm_KC);
            const char16_t full = FullWidthKana(c, mark, &used);
            // A pair has a form when NFKC folds it to one character. The two letters left out are
            // the ones the comment above names as missing from the program's table.
            const bool exists = nfkc.size() == 1 && c != 0xFF9C && c != 0xFF66;
            // used must be true exactly when the mark was taken into a combined letter.
            EXPECT_EQ(used, exists) << int(c) << ' ' << int(mark);
            if (exists) {
                EXPECT_EQ(QChar(full), nfkc[0]);
            }
        }
    }
}

TEST(LineReplacer, KeepsEveryByteItDoesNotReplace)
{
    struct Case {
        int mode;
        const char16_t* from;
        const char16_t* to;
        QByteArray in;
        QByteArray out;  // empty: unchanged
        bool utf16 = false;
    };
    // Only matched text may change. Bytes outside a match come out as they went in, including
    // invalid Shift_JIS and bytes the system conversion would rewrite. Matching is by character,
    // so a trail byte equal to an ASCII letter is no hit. A match whose result equals the input
    // counts as no change. In the rows marked utf16 the input is UTF-16LE with no byte-order mark.
    const Case cases[] = {
        // ∵ as 87 9A (the system conversion writes 81 E6) and invalid bytes around a match
        {0, u"a", u"b", "\x87\x9A\x80x\xFD" "a\r\n", "\x87\x9A\x80x\xFD" "b\r\n"},
        // A as the trail byte of ア (83 41) is no match, nor a Latin letter
        {0, u"A", u"B", "\x83\x41\r\n", ""},
        {2, u"", u"", "\x83\x41" "a", "\x83\x41\x82\x81"},
        {0, u"ア", u"イ", "\x83\x41\x83\x41", "\x83\x43\x83\x43"},
        {1, u"", u"", "x\xB6\xDE\xDE\r\n", "x\x83\x4B\xDE\r\n"},  // ｶﾞﾞ → ガﾞ
        {0, u"a", u"a", "aaa", ""},                              // same text: no change
        {0, u"aa", u"a", QByteArray("a\0a\0a\0a\0\r\0\n\0", 12), QByteArray("a\0a\0\r\0\n\0", 8), true},
        {1, u"", u"", QByteArray("\x76\xFF\x9E\xFF", 4), QByteArray("\xAC\x30", 2), true},  // ｶﾞ
        {0, u"a", u"b", QByteArray("a\0x", 3), QByteArray("b\0x", 3), true},  // an odd last byte kept
        // 〜 and ¬ as typed find 81 60 and 81 CA and are written as those bytes; in UTF-16
        // text a character is only itself
        {0, u"〜¬", u"x", "1\x81\x60\x81\xCA", "1x"},
        {0, u"x", u"〜", "axb", "a\x81\x60" "b"},
        {0, u"〜", u"x", QByteArray("\x5E\xFF", 2), "", true},
    };
    for (const Case& c : cases) {
        const LineReplacer r(c.mode, U(c.from), U(c.to));
        QByteArray out;
        // Replace returns whether anything changed, and out is compared only then. The hex form
        // makes a byte mismatch readable in the failure message.
        EXPECT_EQ(r.Replace(c.in, c.utf16, &out), !c.out.isEmpty()) << c.in.toHex().toStdString();
        if (!c.out.isEmpty()) {
            EXPECT_EQ(out.toHex(), c.out.toHex());
        }
    }
}

// Each test gets its own temporary folder. state is built on the scripted prompter, so its reports
// can be counted.
class ReplaceFileTest : public ::testing::Test {
protected:
    // Backups are turned on here, so each changed file leaves name.bak beside it.
    ReplaceFileTest() : state(prompter) { state.settings.NoBackup = false; }

    // Creates or overwrites the file and returns its full path. A failed open is recorded, but the
    // test goes on.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Gives the text <missing> for a file that cannot be opened, so a vanished file fails a byte
    // comparison instead of matching empty content.
    QByteArray Read(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Hidden names are listed too, so the checks that no extra file remains also see dot-named
    // files.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // The log is not finished here; tests that check the closing line call Finish themselves.
    FileReplaceResult Run(const QString& name, const LineReplacer& r, const ReplaceStep& step = {})
    {
        log.BeginFile(name);
        FileReplaceResult result = ReplaceInFile(state, dir.filePath(name), r, log, step);
        const QString note = OutcomeNote(result);
        if (!note.isEmpty())
            log.Note(note);
        log.EndFile();
        return result;
    }

    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
    // Declared after prompter, which it is built from in the constructor.
    AppState state;
    QString text;
    // text is declared before log, so the string already exists when the callback first appends to
    // it.
    ReplaceLog log{[this](const QString& t) { text += t; }};
};

TEST_F(ReplaceFileTest, ExactLogOfASmallSet)
{
    Write(QStringLiteral("a.txt"), ToSjis(U(u"あいう\r\nなし\r\nいい\n")));
    Write(QStringLiteral("b.txt"), "none\r\n");
    const LineReplacer r(0, U(u"い"), U(u"イイ"));
    EXPECT_EQ(Run(QStringLiteral("a.txt"), r).changedLines, 2);
    EXPECT_EQ(Run(QStringLiteral("b.txt"), r).outcome, FileReplaceOutcome::Unchanged);
    log.Finish();
    // Each changed line gets its number in three digits, then the before and after lines with
    // their own ends, each followed by CR LF. An unchanged file gets only its heading, and Finish
    // adds the closing line.
    EXPECT_EQ(text, U(u"--- a.txt--------------\r\n"
                      u"001:\r\n前:あいう\r\n後:あイイう\r\n"
                      u"003:\r\n前:いい\n\r\n後:イイイイ\n\r\n"
                      u"--- b.txt--------------\r\n"
                      u"--- 終了-----------------\r\n"));
    EXPECT_EQ(Read(QStringLiteral("a.txt")), ToSjis(U(u"あイイう\r\nなし\r\nイイイイ\n")));
    // The backup name replaces the extension: a.txt gives a.bak, holding the old bytes.
    EXPECT_EQ(Read(QStringLiteral("a.bak")), ToSjis(U(u"あいう\r\nなし\r\nいい\n")));
}

TEST_F(ReplaceFileTest, NoChangeLeavesFileTimeAndBackupAlone)
{
    const QString path = Write(QStringLiteral("a.txt"), "Alpha\r\nabc");
    // Three days back, so a rewrite would clearly move the time.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // The match is case-sensitive, so ALPHA finds nothing in Alpha and the file is not rewritten.
    EXPECT_EQ(Run(QStringLiteral("a.txt"), LineReplacer(0, QStringLiteral("ALPHA"), QStringLiteral("x"))).outcome,
              FileReplaceOutcome::Unchanged);
    // Compared in whole seconds, since only the stored time matters. No backup file may appear
    // either.
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_EQ(Files(), QStringList{QStringLiteral("a.txt")});
}

TEST_F(ReplaceFileTest, Utf16FileStaysUtf16AndUnchangedBytesStay)
{
    // FF FE, "aい\r\n", "xx" (no line end)
    const QByteArray utf16("\xFF\xFE" "a\0\x44\x30\r\0\n\0x\0x\0", 14);
    Write(QStringLiteral("u.txt"), utf16);
    // The byte-order mark and the UTF-16LE form are kept. Only the code unit of the replaced
    // character changes, and the unended last line stays as it was.
    EXPECT_EQ(Run(QStringLiteral("u.txt"), LineReplacer(0, U(u"い"), U(u"ウ"))).outcome, FileReplaceOutcome::Replaced);
    EXPECT_EQ(Read(QStringLiteral("u.txt")).toHex(), QByteArray("\xFF\xFE" "a\0\xA6\x30\r\0\n\0x\0x\0", 14).toHex());
    // The log shows the line as decoded text, not as bytes.
    EXPECT_TRUE(text.contains(U(u"前:aい\r\n後:aウ\r\n")));

    // A Shift_JIS file: unchanged lines with bytes the code page would rewrite or reject.
    const QByteArray sjis("\x87\x9A\r\n\x80\xA0\xFD\xFF\r\nabc\r\nx\ny", 18);
    Write(QStringLiteral("s.txt"), sjis);
    // Only the abc line holds b. The other lines come back byte for byte, including bytes the code
    // page would rewrite or reject and the LF-ended and unended last lines.
    EXPECT_EQ(Run(QStringLiteral("s.txt"), LineReplacer(0, QStringLiteral("b"), QStringLiteral("B"))).changedLines, 1);
    EXPECT_EQ(Read(QStringLiteral("s.txt")).toHex(),
              QByteArray("\x87\x9A\r\n\x80\xA0\xFD\xFF\r\naBc\r\nx\ny", 18).toHex());
}

TEST_F(ReplaceFileTest, ReplacementShiftJisLacksOnlyFailsShiftJisFiles)
{
    Write(QStringLiteral("s.txt"), "abc\r\n");
    Write(QStringLiteral("u.txt"), QByteArray("\xFF\xFE" "b\0", 4));
    // U+1F600 has no Shift_JIS form, and the replacer can tell this before any file is read.
    const LineReplacer r(0, QStringLiteral("b"), U(u"\U0001F600"));
    EXPECT_FALSE(r.ReplacementFitsSjis());
    // The Shift_JIS file is reported as Unwritable and keeps its bytes; the UTF-16 file takes the
    // surrogate pair.
    EXPECT_EQ(Run(QStringLiteral("s.txt"), r).outcome, FileReplaceOutcome::Unwritable);
    EXPECT_EQ(Read(QStringLiteral("s.txt")), "abc\r\n");
    EXPECT_EQ(Run(QStringLiteral("u.txt"), r).outcome, FileReplaceOutcome::Replaced);
    EXPECT_EQ(Read(QStringLiteral("u.txt")), QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6));
}

TEST_F(ReplaceFileTest, MillionAndOneLinesKeptWhole)
{
    QByteArray bytes;
    // 1,000,000 lines of 6 bytes plus 4 bytes make 6,000,004 bytes, within the reserve.
    bytes.reserve(9'000'010);
    for (int i = 0; i < 1'000'000; ++i)
        bytes += "line\r\n";
    bytes += "last";
    Write(QStringLiteral("big.txt"), bytes);
    int steps = 0;
    const FileReplaceResult result =
        Run(QStringLiteral("big.txt"), LineReplacer(0, QStringLiteral("last"), QStringLiteral("LAST")),
            [&](int64_t done, int64_t total) {
                ++steps;
                // The callback is given the work done and the total; returning true lets the run
                // go on.
                return done <= total;
            });
    EXPECT_EQ(result.changedLines, 1);
    // 1,000,001 lines at one call per 100 lines gives 10,000 calls; the last single line adds
    // none.
    EXPECT_EQ(steps, 10'000);  // every 100 lines
    // Line numbers widen past three digits instead of being cut.
    EXPECT_TRUE(text.contains(QStringLiteral("1000001:\r\n")));
    const QByteArray after = Read(QStringLiteral("big.txt"));
    // LAST is as long as last, so the size stays the same.
    EXPECT_EQ(after.size(), bytes.size());
    EXPECT_TRUE(after.endsWith("line\r\nLAST"));
}

TEST_F(ReplaceFileTest, CancelledOrRefusedFileStaysAsItWas)
{
    QByteArray bytes;
    for (int i = 0; i < 500; ++i)
        bytes += "aaa\r\n";
    Write(QStringLiteral("a.txt"), bytes);
    const LineReplacer r(0, QStringLiteral("a"), QStringLiteral("b"));
    int steps = 0;
    // The callback answers true twice and false on its third call. At one call per 100 lines, 300
    // lines had been replaced in memory when the run stopped, yet the file keeps its bytes.
    const FileReplaceResult cancelled = Run(QStringLiteral("a.txt"), r, [&](int64_t, int64_t) { return ++steps < 3; });
    EXPECT_EQ(cancelled.outcome, FileReplaceOutcome::Cancelled);
    EXPECT_EQ(cancelled.changedLines, 300);
    EXPECT_EQ(Read(QStringLiteral("a.txt")), bytes);

    Write(QStringLiteral(".hidden.txt"), "aaa\r\n");
    // A dot-named file is refused without a write.
    const FileReplaceResult refused = Run(QStringLiteral(".hidden.txt"), r);
    EXPECT_EQ(refused.outcome, FileReplaceOutcome::Refused);
    EXPECT_EQ(Read(QStringLiteral(".hidden.txt")), "aaa\r\n");
    // Neither the cancel nor the refusal leaves a backup or a temporary file.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral(".hidden.txt"), QStringLiteral("a.txt")}));  // no temporary, no backup
    EXPECT_TRUE(text.contains(QStringLiteral(u"※ 中止しました。このファイルは変更していません。\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(u"--- .hidden.txt--------------\r\n※ 「隠しファイル」を更新することはできません。")));
}

// Past 299,999 characters the entries of a file reach the box together, after the file.
TEST_F(ReplaceFileTest, BatchedRunStopsAtAFileThatCannotBePutInPlace)
{
    // b's backup name is a folder: b cannot take its new version. The run reads as if it had
    // stopped at b: a replaced, b and c as they were, the log up to b's note.
    Write(QStringLiteral("a.txt"), "x\r\n");
    Write(QStringLiteral("b.txt"), "x\r\n");
    Write(QStringLiteral("c.txt"), "x\r\n");
    // A folder named b.bak blocks b's backup, so putting b in place fails when the batch is
    // committed.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("b.bak")));
    const LineReplacer r(0, QStringLiteral("x"), QStringLiteral("y"));
    // ReplaceRun holds the log and the batch. Given the batch, ReplaceInFile prepares each new
    // version but leaves the file alone until Commit.
    ReplaceRun run(state, [this](const QString& t) { text += t; });
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}) {
        run.Log().BeginFile(name);
        const FileReplaceResult result = ReplaceInFile(state, dir.filePath(name), r, run.Log(), {}, run.Batch());
        // Replaced here means the new version is ready, not that it has been written.
        EXPECT_EQ(result.outcome, FileReplaceOutcome::Replaced);
        run.Log().EndFile();
        ASSERT_TRUE(run.FileDone());  // the batch is not full: all three wait
    }
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "x\r\n");  // waiting files are still old
    // While the files wait, text holds only a's entries; b's heading and entries have not reached
    // it yet.
    EXPECT_EQ(text, QStringLiteral("--- a.txt--------------\r\n001:\r\n") + U(u"前:x\r\n後:y\r\n"));
    // Commit returns false when a file cannot be put in place. a is written by then; b and c keep
    // their old bytes.
    EXPECT_FALSE(run.Commit());
    run.Log().Finish();
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "y\r\n");
    EXPECT_EQ(Read(QStringLiteral("b.txt")), "x\r\n");
    EXPECT_EQ(Read(QStringLiteral("c.txt")), "x\r\n");
    EXPECT_TRUE(text.startsWith(QStringLiteral("--- a.txt--------------\r\n001:\r\n") + U(u"前:x\r\n後:y\r\n") +
                                QStringLiteral("--- b.txt--------------\r\n001:\r\n") + U(u"前:x\r\n後:y\r\n※ ")))
        << text.toStdString();
    // c's heading never appears, as if the run had stopped at b.
    EXPECT_FALSE(text.contains(QStringLiteral("c.txt")));
    EXPECT_TRUE(text.endsWith(U(u"（変更していません）\r\n--- 終了-----------------\r\n")));
    EXPECT_EQ(prompter.prompts.size(), 1);  // the error reported once
    // The failed commit leaves no temporary file and no backup for b.
    EXPECT_EQ(Files(), (QStringList{"a.bak", "a.txt", "b.txt", "c.txt"}));  // no temporary file left
}

TEST(ReplaceLog, EntriesHeldPastTheLimitComeInOrder)
{
    QStringList calls;
    ReplaceLog log([&](const QString& t) { calls.append(t); });
    log.BeginFile(QStringLiteral("a.txt"));
    // Each entry is about 2,000 characters: the number, two labels and this line twice. The 149th
    // entry therefore takes the text past the 299,999-character limit.
    const QString line = QString(1000, u'x') + QStringLiteral("\r\n");
    for (int i = 1; i <= 400; ++i)
        log.Changed(i, line, line);
    const qsizetype direct = calls.size();
    // Up to the limit, the heading and each entry reach the sink in a call of their own.
    EXPECT_EQ(direct, 1 + 149);  // the heading and the entries until the text passed the limit
    log.EndFile();
    // EndFile hands over every held entry, 150 to 400 in order, as one call.
    EXPECT_EQ(calls.size(), direct + 1);
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral(u"150:\r\n前:")));
    EXPECT_TRUE(calls.last().endsWith(QStringLiteral(u"400:\r\n前:") + line + QStringLiteral(u"後:") + line));
}

// Run, Write, Read and Path come from ToolFolderTest, set up here with the mreplace commands.
class MultiReplaceToolTest : public test::ToolFolderTest {
protected:
    MultiReplaceToolTest() : ToolFolderTest(RegisterMultiReplaceToolCommands, QStringLiteral("mreplace")) {}
};

TEST_F(MultiReplaceToolTest, ReplacesTheListedFilesAndRefusesUnlistedNames)
{
    Write(QStringLiteral("a.txt"), "ab\r\n");
    Write(QStringLiteral("b.txt"), "abab\r\n");
    Write(QStringLiteral("c.csv"), "ab\r\n");
    // Naming a file outside the default *.txt pattern fails the run with status 1 before any
    // change.
    EXPECT_EQ(Run(QStringLiteral("multi-replace"),
                  {dir.path(), QStringLiteral("a.txt"), QStringLiteral("c.csv"), QStringLiteral("--from"),
                   QStringLiteral("a")}),
              1);  // c.csv is not in the "*.txt" list: nothing changes
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "ab\r\n");

    // With no names given, every *.txt file is taken, and without --backup no .bak is made.
    EXPECT_EQ(Run(QStringLiteral("multi-replace"),
                  {dir.path(), QStringLiteral("--from"), QStringLiteral("a"), QStringLiteral("--to"), QStringLiteral("x")}),
              0);
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "xb\r\n");
    EXPECT_EQ(Read(QStringLiteral("b.txt")), "xbxb\r\n");
    EXPECT_EQ(Read(QStringLiteral("c.csv")), "ab\r\n");
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a.bak"))));  // no --backup

    // --latin widens letters in the file that --pattern picks, and writes the result as Shift_JIS;
    // --backup keeps the old bytes.
    EXPECT_EQ(Run(QStringLiteral("multi-replace"),
                  {dir.path(), QStringLiteral("--latin"), QStringLiteral("--pattern"), QStringLiteral("*.csv"),
                   QStringLiteral("--backup")}),
              0);
    EXPECT_EQ(Read(QStringLiteral("c.csv")), ToSjis(U(u"ａｂ\r\n")));
    EXPECT_EQ(Read(QStringLiteral("c.bak")), "ab\r\n");

    Write(QStringLiteral(".h.txt"), "x\r\n");
    EXPECT_EQ(Run(QStringLiteral("multi-replace"), {dir.path(), QStringLiteral("--from"), QStringLiteral("x")}),
              1);  // the hidden file is listed but refused
    EXPECT_EQ(Read(QStringLiteral(".h.txt")), "x\r\n");
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "b\r\n");

    // Two modes at once are a usage error with status 2; an empty --from gives status 1.
    EXPECT_EQ(Run(QStringLiteral("multi-replace"), {dir.path(), QStringLiteral("--kana"), QStringLiteral("--latin")}), 2);
    EXPECT_EQ(Run(QStringLiteral("multi-replace"), {dir.path(), QStringLiteral("--from"), QString()}), 1);
}

}  // namespace
