// Searching a set of files, the result box's rule, the saved text and kolbran-tool multi-find.
#include "multifile/MultiSearch.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/Prompter.h"
#include "core/ToolRegistry.h"
#include "common/ReferenceLineScan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kolbran;

namespace {

// Tests the multi-file search. SearchFiles is run over Shift_JIS, UTF-16, EUC-JP, LF-only and
// CR-only files, checking line numbering under the viewer's 4,096-byte cuts and cancelling through
// the step hook. It also tests the exact form of result and error lines, the result box that holds
// back a file's results past 300,000 characters, saving the results, and the multi-find tool.
// Search fills MultiSearchOptions and MultiSearchHooks the way SearchFiles uses them: append
// receives every output piece in order, and step decides whether to go on. The reference line
// functions give independent line boundaries, which the expected text is built from.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Holds everything one SearchFiles call appended, with its outcome.
struct SearchRun {
    QString text;
    MultiSearchOutcome outcome;
};

// Searches `names` (files of `dir`); `cancelAfter` steps answer true before the first false.
SearchRun Search(const QTemporaryDir& dir, const QStringList& names, const QString& needle, int mode = 1,
           int cancelAfter = -1, int displayCode = 0)
{
    // mode 1 ignores case and 0 does not, as the first test shows; a negative cancelAfter never
    // cancels.
    QStringList paths;
    for (const QString& n : names)
        paths.append(dir.filePath(n));
    MultiSearchOptions options;
    options.needle = needle;
    options.compareMode = mode;
    options.displayCode = displayCode;
    SearchRun run;
    MultiSearchHooks hooks;
    hooks.append = [&](const QString& t) { run.text += t; };
    int steps = 0;
    // steps++ counts every call, so with cancelAfter 10 the first ten calls return true and the
    // eleventh false.
    hooks.step = [&] { return cancelAfter < 0 || steps++ < cancelAfter; };
    // names go beside the paths and become the labels in the result lines.
    run.outcome = SearchFiles(paths, names, options, hooks);
    return run;
}

TEST(MultiSearch, OneResultPerMatchingLineWithItsNumberAndLineEnd)
{
    QTemporaryDir dir;
    Write(dir, "a.txt", ToSjis(QStringLiteral(u"abc abc abc\r\nnone\r\n日本ABC\r\nxyz\r\nend abc")));
    Write(dir, "b.txt", "nothing here\r\n");
    const SearchRun ignoring = Search(dir, {"a.txt", "b.txt"}, QStringLiteral("abc"));
    // Numbers take at least four digits. Each hit keeps its own line end, and the unended last
    // line gets CR LF.
    EXPECT_EQ(ignoring.text, QStringLiteral(u"a.txt:0001:abc abc abc\r\na.txt:0003:日本ABC\r\na.txt:0005:end abc\r\n"));
    EXPECT_EQ(ignoring.outcome.found, 3);
    EXPECT_EQ(ignoring.outcome.searched, 2);
    EXPECT_FALSE(ignoring.outcome.cancelled);
    // Case significant: "ABC" is not "abc".
    EXPECT_EQ(Search(dir, {"a.txt"}, QStringLiteral("ABC"), 0).text, QStringLiteral(u"a.txt:0003:日本ABC\r\n"));
    EXPECT_EQ(Search(dir, {"a.txt"}, QStringLiteral("Abc"), 0).text, QString());
    EXPECT_EQ(Search(dir, {"a.txt"}, QStringLiteral(u"日本"), 0).outcome.found, 1);
}

TEST(MultiSearch, ResultAndErrorLineForms)
{
    // Numbers pad to four digits and print in full past that; an empty line still gets CR LF.
    EXPECT_EQ(MultiSearchResult("a.txt", 12, u"abc\r\n", false), QStringLiteral("a.txt:0012:abc\r\n"));
    EXPECT_EQ(MultiSearchResult("a.txt", 10000, u"abc", false), QStringLiteral("a.txt:10000:abc\r\n"));
    EXPECT_EQ(MultiSearchResult("sub/b", 123456, u"", false), QStringLiteral("sub/b:123456:\r\n"));
    const QString long300(300, u'x');
    EXPECT_EQ(MultiSearchResult("a", 1, long300 + "\r\n", false), "a:0001:" + long300 + "\r\n");
    // With true, the text is cut to 256 characters before the end is added.
    EXPECT_EQ(MultiSearchResult("a", 1, long300 + "\r\n", true), "a:0001:" + long300.left(256) + "\r\n");
    // An error line is the name, the error's description and its code in parentheses with spaces
    // around it.
    EXPECT_EQ(MultiSearchErrorLine("a.txt", RuntimeError(Err::PermissionDenied)),
              QStringLiteral("a.txt:") + ErrorDescription(70) + QStringLiteral(" ( 70 )\r\n"));
}

TEST(MultiSearch, FilesOfEveryKindAreSearchedWhole)
{
    QTemporaryDir dir;
    // UTF-16 with its mark, the hit in line 2.
    Write(dir, "u16.txt", QByteArray("\xFF\xFE") + ToUtf16Le(QStringLiteral(u"first\r\n検索 here\r\n")));
    // Over a million lines, the hit in the last one and line 10000.
    QByteArray big;
    // 1,000,000 lines of 3 bytes, with needle\r\n once, plus the 11-byte last line, fit the
    // reserve.
    big.reserve(3'000'010);
    for (int i = 1; i <= 1'000'000; ++i)
        big += i == 10000 ? "needle\r\n" : "x\r\n";
    big += "last needle";
    Write(dir, "big.txt", big);
    // EUC-JP bytes of "検索" under display code 1.
    Write(dir, "euc.txt", "\xB8\xA1\xBA\xF7\r\n");
    EXPECT_EQ(Search(dir, {"u16.txt"}, QStringLiteral(u"検索")).text, QStringLiteral(u"u16.txt:0002:検索 here\r\n"));
    // Both hits are found and numbered, up to 1000001 for the unended last line.
    EXPECT_EQ(Search(dir, {"big.txt"}, QStringLiteral("needle")).text,
              QStringLiteral("big.txt:10000:needle\r\nbig.txt:1000001:last needle\r\n"));
    // The bytes match only when display code 1 is chosen; under 0 they do not decode to the
    // needle.
    EXPECT_EQ(Search(dir, {"euc.txt"}, QStringLiteral(u"検索"), 1, -1, 1).text, QStringLiteral(u"euc.txt:0001:検索\r\n"));
    EXPECT_EQ(Search(dir, {"euc.txt"}, QStringLiteral(u"検索"), 1, -1, 0).text, QString());
}

TEST(MultiSearch, LineNumbersAreTheViewersForLongLinesAndLfOnlyFiles)
{
    // The viewer cuts a line that does not end within 4,096 bytes; a reported number opens
    // at that line, and a hit prints that piece, not the whole file.
    const QByteArray x(4094, 'x');
    const QByteArray inputs[] = {
        QByteArray(5000, 'a') + "hit\r\nhit\r\n",                          // a long line
        (QByteArray(1500, 'b') + "hit\n").repeated(7),                      // LF only
        x + "a\r\nhit\r\n" + x + "\r\nhit",                               // CR LF at a chunk's end
        QByteArray("x\r\n").repeated(300) + QByteArray(6000, 'y') + "\r\nhit\r\nz\r\nhit\r\n",  // skipped lines
        x + "hit\r\n",                                                    // a hit across the cut
        QByteArray(3000, 'c') + "\x82\xA0" + QByteArray(1093, 'c') + "\x82hit hit\r\n",  // a cut kept whole
    };
    QTemporaryDir dir;
    // One file name is rewritten in each round.
    for (const QByteArray& input : inputs) {
        Write(dir, "f.txt", input);
        // Each value is a 1-based byte offset of a line start, with one past the end last, so line
        // k is the bytes from starts[k] up to starts[k+1].
        const std::vector<FileOffset> starts = test::ReferenceLineStarts(input);
        QString expected;
        for (size_t k = 0; k + 1 < starts.size(); ++k) {
            const QByteArray line = input.mid(qsizetype(starts[k] - 1), qsizetype(starts[k + 1] - starts[k]));
            if (line.contains("hit"))
                expected += MultiSearchResult("f.txt", qint64(k + 1), FromSjis(line), false);
        }
        EXPECT_EQ(Search(dir, {"f.txt"}, QStringLiteral("hit"), 0).text, expected) << input.size();
    }
}

// The lines of an ASCII file whose lines end in `mark` alone, by the chunk rules: a line that
// does not end within 4,096 bytes is cut there.
QList<QByteArray> ReferenceSingleEndedLines(const QByteArray& bytes, char mark)
{
    QList<QByteArray> lines;
    for (qsizetype s = 0; s < bytes.size();) {
        // kChunkSize is the cut: a line runs to the first mark within c bytes of its start, else
        // it ends after c bytes. The mark stays with its line.
        const qsizetype c = std::min<qsizetype>(kChunkSize, bytes.size() - s);
        const qsizetype e = bytes.indexOf(mark, s);
        const qsizetype next = e >= 0 && e < s + c ? e + 1 : s + c;
        lines.append(bytes.mid(s, next - s));
        s = next;
    }
    return lines;
}

TEST(MultiSearch, LfAndCrFilesGiveEveryMatchingLineWhereverTheCandidatesFall)
{
    // Random lines, short and over a chunk, with the needle's first and last bytes scattered
    // (false starts), whole needles at every offset, across the 1 MB read blocks.
    std::mt19937 random(28);
    const QByteArray alphabet = "aAbBNeedlqx .";
    const QByteArray words[] = {"Needle", "needle", "ab", "AB", "q"};
    QTemporaryDir dir;
    for (int round = 0; round < 48; ++round) {
        // Every third round ends lines in CR; the rest use LF.
        const char mark = round % 3 == 2 ? '\r' : '\n';
        const qsizetype size =
            round % 16 == 15 ? (qsizetype(5) << 19) : qsizetype(random() % 40000);
        QByteArray bytes;
        while (bytes.size() < size) {
            const int kind = int(random() % 50);
            // Some lines end just before, at and just after a chunk's end.
            const qsizetype length = kind == 0   ? 4000 + qsizetype(random() % 9000)
                                     : kind == 1 ? 4094 + qsizetype(random() % 4)
                                                 : qsizetype(random() % 200);
            for (qsizetype i = 0; i < length; ++i) {
                // A kind 1 line gets only single letters, so its length lands exactly around the
                // 4,096-byte cut. Other lines take a whole word at about one position in 40.
                if (kind != 1 && random() % 40 == 0)
                    bytes += words[random() % 5];
                else
                    bytes += alphabet[qsizetype(random() % alphabet.size())];
            }
            bytes += mark;
        }
        if (round % 4 == 1)
            bytes.chop(1);  // a last line without its end
        Write(dir, "r.txt", bytes);
        const QList<QByteArray> lines = ReferenceSingleEndedLines(bytes, mark);
        for (const auto& [needle, mode] :
             {std::pair{"Needle", 0}, std::pair{"ab", 1}, std::pair{"q", 0}}) {
            QString expected;
            for (qsizetype k = 0; k < lines.size(); ++k) {
                QByteArray line = lines[k];
                if (line.endsWith(mark))
                    line.chop(1);
                if (QString::fromLatin1(line).contains(
                        QLatin1String(needle), mode == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive))
                    expected +=
                        MultiSearchResult("r.txt", qint64(k + 1), QString::fromLatin1(line), false);
            }
            QStringList paths{dir.filePath("r.txt")};
            MultiSearchOptions options;
            options.needle = QString::fromLatin1(needle);
            options.compareMode = mode;
            options.detect = true;
            QString text;
            MultiSearchHooks hooks;
            hooks.append = [&](const QString& t) { text += t; };
            SearchFiles(paths, {"r.txt"}, options, hooks);
            // ASSERT stops at the first failing round, whose number and needle the message gives.
            ASSERT_EQ(text, expected) << "round " << round << ", " << needle;
        }
    }
}

TEST(MultiSearch, AFileThatCannotBeReadGivesItsErrorLineAndTheRunGoesOn)
{
    QTemporaryDir dir;
    Write(dir, "1.txt", "hit\r\n");
    // A folder at a listed name, a FIFO on Unix and a missing file each give one error line, in
    // list order, and the run goes on.
    QDir().mkpath(dir.filePath("2.txt"));  // a folder where a file was listed
    Write(dir, "3.txt", "hit\r\n");
    QStringList names{"1.txt", "2.txt", "3.txt", "gone.txt"};
#ifdef Q_OS_UNIX
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.txt")).constData(), 0600), 0);
    // The FIFO is listed between 3.txt and gone.txt.
    names.insert(3, "fifo.txt");
#endif
    const SearchRun run = Search(dir, names, QStringLiteral("hit"));
    QString expected = "1.txt:0001:hit\r\n2.txt:" + ErrorDescription(Err::PathFileAccess) + " ( 75 )\r\n3.txt:0001:hit\r\n";
#ifdef Q_OS_UNIX
    expected += "fifo.txt:" + ErrorDescription(Err::PathFileAccess) + " ( 75 )\r\n";
#endif
    expected += "gone.txt:" + ErrorDescription(Err::FileNotFound) + " ( 53 )\r\n";
    EXPECT_EQ(run.text, expected);
    EXPECT_EQ(run.outcome.searched, 2);
    // Only the two readable files count as searched; every other listed name counts as failed.
    EXPECT_EQ(run.outcome.failed, names.size() - 2);
}

TEST(MultiSearch, CancelInTheFirstFileSearchesNoneLaterKeepsTheResults)
{
    QTemporaryDir dir;
    QByteArray lines;
    for (int i = 0; i < 1000; ++i)
        lines += "hit\r\n";
    Write(dir, "1.txt", lines);
    Write(dir, "2.txt", lines);
    // Cancelling after ten steps stops inside the first file, so no file counts as searched; the
    // hits found so far are kept.
    const SearchRun first = Search(dir, {"1.txt", "2.txt"}, "hit", 1, 10);
    EXPECT_TRUE(first.outcome.cancelled);
    EXPECT_EQ(first.outcome.searched, 0);
    EXPECT_TRUE(first.text.startsWith("1.txt:0001:hit\r\n"));
    EXPECT_FALSE(first.text.contains("2.txt"));
    // With 1010 steps the first file finishes and counts as searched, and the search reaches into
    // the second before the cancel.
    const SearchRun later = Search(dir, {"1.txt", "2.txt"}, "hit", 1, 1010);
    EXPECT_TRUE(later.outcome.cancelled);
    EXPECT_EQ(later.outcome.searched, 1);
    EXPECT_TRUE(later.text.contains("1.txt:1000:hit\r\n"));
    EXPECT_TRUE(later.text.contains("2.txt:0001:hit\r\n"));
}

TEST(ResultBox, PastTheLimitAFilesResultsComeAtItsEndInOrder)
{
    for (bool debug : {false, true}) {
        QStringList given;
        // The second argument, debug, changes when held text is given out.
        ResultBox box([&](const QString& t) { given.append(t); }, debug);
        const QString result(1000, u'r');
        // 301 results of 1,000 characters are each given at once; the last one takes the box to
        // 301,000.
        for (int i = 0; i <= 300; ++i)
            box.Add(result);  // the last one passes 300,000
        EXPECT_EQ(given.size(), 301);
        // These 700 results come after the limit was passed and are held back.
        for (int i = 0; i < 700; ++i)
            box.Add(QString(1000, QChar(u'a' + i % 26)));
        QString all;
        if (debug) {
            // One chunk, given whenever it passes 300,000.
            EXPECT_EQ(given.size(), 301 + 2);
        } else {
            EXPECT_EQ(given.size(), 301);
        }
        // EndFile hands over the held results in order.
        box.EndFile();
        for (qsizetype i = 301; i < given.size(); ++i)
            all += given[i];
        QString expected;
        for (int i = 0; i < 700; ++i)
            expected += QString(1000, QChar(u'a' + i % 26));
        EXPECT_EQ(all, expected);
        // BoxSize counts all 1,001 results of 1,000 characters.
        EXPECT_EQ(box.BoxSize(), 1001 * 1000);
        // The chunks: 131,060 characters or more each but the last.
        if (!debug) {
            // The 700,000 held characters come out in six chunks.
            EXPECT_EQ(given.size(), 301 + 6);
        }
    }
}

TEST(MultiSearch, SavesShiftJisBytesAsTheyAre)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    const QString text = QStringLiteral(u"a.txt:0001:日本\r\nb.txt:0002:x\r\n");
    // The text is saved as Shift_JIS bytes.
    SaveMultiSearchResults(path, text);
    EXPECT_EQ(Read(path), ToSjis(text));
    // Each CR LF becomes LF; a lone CR or LF stays.
    EXPECT_EQ(WithLfEnds(u"a\r\nb\rc\nd\r\r\n\r"), QStringLiteral("a\nb\rc\nd\r\n\r"));
    EXPECT_EQ(MultiSearchProgressStep(0), 8);
    EXPECT_EQ(MultiSearchProgressStep(8600), 10);
}

class MultiFindTool : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ToolRegistry registry;
    QString out;
    QString err;

    void SetUp() override { RegisterMultiSearchToolCommands(registry); }
    int Run(QStringList args)
    {
        // The prompter is built with whether --force is among the arguments.
        NonInteractivePrompter prompter(args.contains("--force"));
        AppState state(prompter);
        // Settings go to the test's own folder.
        state.SettingsFolder = dir.path();
        ToolContext context{state, prompter, args};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // stdout and stderr are captured around the command, and its status is returned.
        const int status = registry.Find(QStringLiteral("multi-find"))->run(context);
        out = QString::fromStdString(testing::internal::GetCapturedStdout());
        err = QString::fromStdString(testing::internal::GetCapturedStderr());
        return status;
    }
};

TEST_F(MultiFindTool, FolderAndTreeRunsPrintAndSave)
{
    const QString root = dir.filePath("set");
    Write(dir, "set/a.txt", "Find me\r\nno\r\n");
    Write(dir, "set/b.csv", "find me\r\n");
    Write(dir, "set/sub/c.txt", "x\r\nfind me too");
    // By default only *.txt files in the folder itself are searched, ignoring case.
    EXPECT_EQ(Run({"find", root}), 0);
    // Console lines end in LF.
    EXPECT_EQ(out, "a.txt:0001:Find me\n");
    EXPECT_EQ(Run({"find", root, "--pattern", "*.*"}), 0);
    EXPECT_EQ(out, "a.txt:0001:Find me\nb.csv:0001:find me\n");
    EXPECT_EQ(Run({"find", root, "--case", "--pattern", "*.*"}), 0);
    EXPECT_EQ(out, "b.csv:0001:find me\n");
    // The tree names each file by its whole path, as grep -r does.
    const QString r = root + u'/';
    // --tree also searches sub, and each name is given with its whole path.
    EXPECT_EQ(Run({"find", root, "--tree"}), 0);
    EXPECT_EQ(out, r + "a.txt:0001:Find me\n" + r + "b.csv:0001:find me\n" + r + "sub/c.txt:0002:find me too\n");

    const QString saved = dir.filePath("found.txt");
    EXPECT_EQ(Run({"find", root, "--tree", "-o", saved}), 0);
    // The saved file ends its lines in CR LF and is compared with the UTF-8 text.
    EXPECT_EQ(Read(saved), (r + "a.txt:0001:Find me\r\n" + r + "b.csv:0001:find me\r\n" + r +
                            "sub/c.txt:0002:find me too\r\n").toUtf8());
    // An existing OUT stays unless --force.
    const QByteArray before = Read(saved);
    // An existing output file makes the run fail with 1 and keeps its bytes.
    EXPECT_EQ(Run({"find", root, "-o", saved}), 1);
    EXPECT_EQ(Read(saved), before);
    EXPECT_EQ(Run({"find", root, "-o", saved, "--force"}), 0);
    // Without --tree only a.txt is searched, and --force lets the file be replaced.
    EXPECT_EQ(Read(saved), QByteArray("a.txt:0001:Find me\r\n"));
}

TEST_F(MultiFindTool, WarningsAndFailuresExitOne)
{
    Write(dir, "set/a.txt", "x\r\n");
    // No matching file gives 1 with a message on stderr; a missing folder also gives 1; a missing
    // folder argument or an unknown option gives 2.
    EXPECT_EQ(Run({"x", dir.filePath("set"), "--pattern", "*.none"}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral(u"対象ファイルがありません。")));
    EXPECT_EQ(Run({"x", dir.filePath("nowhere")}), 1);
    EXPECT_EQ(Run({"x"}), 2);
    EXPECT_EQ(Run({"x", dir.filePath("set"), "--bogus"}), 2);
#ifdef Q_OS_UNIX
    // Root can read a mode-0 file, so this check runs only for other users.
    if (::geteuid() != 0) {
        Write(dir, "set/locked.txt", "x\r\n");
        ::chmod(QFile::encodeName(dir.filePath("set/locked.txt")).constData(), 0);
        EXPECT_EQ(Run({"x", dir.filePath("set")}), 1);
        // The unreadable file gives an error line in name order, and the run exits with 1.
        EXPECT_TRUE(out.startsWith("a.txt:0001:x\nlocked.txt:")) << out.toStdString();
        EXPECT_TRUE(out.endsWith(" )\n"));
    }
#endif
}

}  // namespace
