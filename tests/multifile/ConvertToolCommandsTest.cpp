// kolbran-tool multi-convert and multi-delete-lines.
#include "common/ToolTestFixture.h"

using namespace kolbran;
using namespace kolbran::test;

namespace {

// Runs the commands that RegisterMultiConvertToolCommands registers through the shared
// ToolFolderTest helpers. Write, Read, Run and Path all work in the fixture's folder, and Path({})
// names that folder itself.
class MultiConvertToolTest : public ToolFolderTest {
protected:
    MultiConvertToolTest() : ToolFolderTest(RegisterMultiConvertToolCommands, QStringLiteral("kolbran_multi")) {}
};

TEST_F(MultiConvertToolTest, ConvertsTheListAndFailsOnWarningsOrUnlistedNames)
{
    // The three files hold the same bytes. Only the two .txt names fall under the default pattern,
    // which the --backup run below shows by leaving c.csv as it was.
    Write(QStringLiteral("a.txt"), "\xB0\xA1\r\n");
    Write(QStringLiteral("b.txt"), "\xB0\xA1\r\n");
    Write(QStringLiteral("c.csv"), "\xB0\xA1\r\n");
    // A name not in the list: nothing is converted.
    EXPECT_EQ(Run(QStringLiteral("multi-convert"), {QStringLiteral("2"), Path({}), QStringLiteral("a.txt"),
                                                    QStringLiteral("c.csv")}),
              1);
    // a.txt was listed and is valid, yet it keeps its EUC-JP bytes. The unknown c.csv therefore
    // stops the run before any conversion starts, not part way through the list.
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "\xB0\xA1\r\n");
    // With no names, every file under the default pattern is converted. --backup keeps the old
    // bytes under the name with its extension replaced, so b.txt becomes b.bak.
    EXPECT_EQ(Run(QStringLiteral("multi-convert"), {QStringLiteral("2"), Path({}), QStringLiteral("--backup")}), 0);
    // Kind 2 reads EUC-JP and writes Shift_JIS, and the CR LF line end is kept.
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "\x88\x9F\r\n");
    EXPECT_EQ(Read(QStringLiteral("b.bak")), "\xB0\xA1\r\n");
    EXPECT_EQ(Read(QStringLiteral("c.csv")), "\xB0\xA1\r\n");  // not under *.txt

    // The FF FE mark makes this a UTF-16 file. Kind 9 (CR LF to LF) keeps UTF-16 files as they
    // are. The tool reports this with status 1 and leaves every byte unchanged.
    Write(QStringLiteral("u.txt"), "\xFF\xFE\x0A\x4E");
    EXPECT_EQ(Run(QStringLiteral("multi-convert"), {QStringLiteral("9"), Path({}), QStringLiteral("u.txt")}), 1);
    EXPECT_EQ(Read(QStringLiteral("u.txt")), "\xFF\xFE\x0A\x4E");
    // A file that is not text is kept and a conversion that writes "?" is not plain
    // "converted": each says so on stderr and the run exits 1.
    const struct {
        const char* kind;
        QByteArray before, after;
        const char* word;
        const char16_t* message;
    } told[] = {
        {"0", QByteArray("\x7F" "ELF\0\x01", 6), QByteArray("\x7F" "ELF\0\x01", 6), "unchanged (not text)",
         u"「bin.txt」はNUL文字を含むため変換しませんでした。"},
        {"1", QByteArray("\xFF\xFE\xE9\x00\x1C\x30", 6), "?\x81\x60", "converted with ?",
         u"「bin.txt」の Shift_JIS にない文字 1 個を「?」にしました。"},
    };
    for (const auto& c : told) {
        Write(QStringLiteral("bin.txt"), c.before);
        // Both streams are captured before Run, and each capture is read back once below, so every
        // case sees only its own output.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(QStringLiteral("multi-convert"), {QString::fromLatin1(c.kind), Path({}), QStringLiteral("bin.txt")}), 1);
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(out, QStringLiteral("bin.txt: ") + QString::fromLatin1(c.word) + u'\n');
        EXPECT_TRUE(err.contains(QString::fromUtf16(c.message))) << err.toStdString();
        EXPECT_EQ(Read(QStringLiteral("bin.txt")), c.after);
    }
    // Kind 12 is refused with status 2, which is kept apart from the status 1 of a file that fails
    // or warns.
    EXPECT_EQ(Run(QStringLiteral("multi-convert"), {QStringLiteral("12"), Path({})}), 2);
    // A wrap width of 1 for kind 7 is refused with the same usage status 2.
    EXPECT_EQ(Run(QStringLiteral("multi-convert"), {QStringLiteral("7"), Path({}), QStringLiteral("--wrap-width"),
                                                    QStringLiteral("1")}),
              2);
}

TEST_F(MultiConvertToolTest, DeleteLinesWithRulesOrRefuses)
{
    // The rule "//=2" takes a line starting with "//" together with the line after it. Here that
    // removes "// x" and "y" and leaves only "z".
    Write(QStringLiteral("a.csv"), "// x\r\ny\r\nz\r\n");
    // --pattern widens the set to the .csv file. Without --backup the rewrite happens in place and
    // leaves no .bak behind.
    EXPECT_EQ(Run(QStringLiteral("multi-delete-lines"), {Path({}), QStringLiteral("--pattern"), QStringLiteral("*.csv"),
                                                         QStringLiteral("--rule"), QStringLiteral("//=2")}),
              0);
    EXPECT_EQ(Read(QStringLiteral("a.csv")), "z\r\n");
    EXPECT_EQ(Read(QStringLiteral("a.bak")), "<missing>");  // no backup without --backup
    // No rule given and none stored.
    EXPECT_EQ(Run(QStringLiteral("multi-delete-lines"), {Path({}), QStringLiteral("--pattern"), QStringLiteral("*.csv")}), 1);
    // A folder that does not exist gives status 1, even with a valid rule.
    EXPECT_EQ(Run(QStringLiteral("multi-delete-lines"), {Path(QStringLiteral("missing")), QStringLiteral("--rule"),
                                                         QStringLiteral("//=2")}),
              1);
}

TEST_F(MultiConvertToolTest, DeleteLinesPutsTheFilesInPlaceABatchAtATimeAndTellsInOrder)
{
    // 20 files: a full batch of 16, then the rest at the end; every line printed once, in order.
    QString expected;
    // Zero-padded names (f00 to f19) make name order match number order, so the expected stdout
    // can be built in this same loop.
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        Write(name, "// drop\r\nkeep " + QByteArray::number(i) + "\r\n");
        expected += name + QStringLiteral(": rewritten\n");
    }
    testing::internal::CaptureStdout();
    // A rule count of 1 drops only the matching "// drop" line of each file, and --backup keeps
    // each original.
    const int status = Run(QStringLiteral("multi-delete-lines"),
                           {Path({}), QStringLiteral("--rule"), QStringLiteral("//=1"), QStringLiteral("--backup")});
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, expected);
    for (int i = 0; i < 20; ++i) {
        const QString base = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(Read(base + QStringLiteral(".txt")), "keep " + QByteArray::number(i) + "\r\n");
        EXPECT_EQ(Read(base + QStringLiteral(".bak")), "// drop\r\nkeep " + QByteArray::number(i) + "\r\n");
    }
    // 40 is 20 rewritten .txt files plus 20 .bak files. Any temporary file left by the batching
    // would raise the count.
    EXPECT_EQ(QDir(Path({})).entryList(QDir::Files | QDir::Hidden).size(), 40);  // no temporary file left
}

TEST_F(MultiConvertToolTest, DeleteLinesStopsAtAFileThatCannotTakeItsPlace)
{
    // b's backup name is a folder: b cannot be put in place; a already is, c stays as it was.
    for (const char* name : {"a", "b", "c"})
        Write(QString::fromLatin1(name) + QStringLiteral(".txt"), "// drop\r\nkeep\r\n");
    // A folder already named b.bak means b's backup cannot be made, so b.txt cannot be replaced.
    ASSERT_TRUE(QDir(Path({})).mkdir(QStringLiteral("b.bak")));
    testing::internal::CaptureStdout();
    const int status = Run(QStringLiteral("multi-delete-lines"),
                           {Path({}), QStringLiteral("--rule"), QStringLiteral("//=1"), QStringLiteral("--backup")});
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(status, 1);
    // The report stops at b's "failed". c.txt is neither printed nor touched, while a.txt, done
    // before b, stays rewritten.
    EXPECT_EQ(out, QStringLiteral("a.txt: rewritten\nb.txt: failed\n"));
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "keep\r\n");
    EXPECT_EQ(Read(QStringLiteral("b.txt")), "// drop\r\nkeep\r\n");
    EXPECT_EQ(Read(QStringLiteral("c.txt")), "// drop\r\nkeep\r\n");
    // QDir::Files leaves out the b.bak folder, so the four entries are a.txt, a.bak, b.txt and
    // c.txt.
    EXPECT_EQ(QDir(Path({})).entryList(QDir::Files | QDir::Hidden).size(), 4);  // a, a.bak, b, c
}

}  // namespace
