// The transform and line-range subcommands of kolbran-tool: in place with the guards and the
// backup rule, or into -o OUT.
#include "common/ToolTestFixture.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

// Write, Read, Path and Run come from test::ToolFolderTest; this constructor hands it the
// transform commands' registration function and the folder name to work in.
class TransformToolTest : public test::ToolFolderTest {
protected:
    TransformToolTest() : ToolFolderTest(RegisterTransformToolCommands, QStringLiteral("kolbran_transformtool")) {}
};

TEST_F(TransformToolTest, InPlaceWithBackupOrIntoOut)
{
    Write("a.txt", "x  \r\ny \r\n");
    // In place, the original bytes are kept in a .bak file that shares the document's base name,
    // and the blanks before each CR LF are trimmed.
    EXPECT_EQ(Run("right-trim", {Path("a.txt")}), 0);
    EXPECT_EQ(Read("a.txt"), "x\r\ny\r\n");
    EXPECT_EQ(Read("a.bak"), "x  \r\ny \r\n");

    Write("b.txt", "a\nb\n");
    // With -o the result goes only to OUT; the source keeps its LF ends.
    EXPECT_EQ(Run("to-crlf", {Path("b.txt"), "-o", Path("out.txt")}), 0);
    EXPECT_EQ(Read("out.txt"), "a\r\nb\r\n");
    EXPECT_EQ(Read("b.txt"), "a\nb\n");
    // An existing OUT needs --force; OUT naming FILE is refused even with it.
    EXPECT_EQ(Run("to-lf", {Path("out.txt"), "-o", Path("b.txt")}), 1);
    // The refused run leaves the existing OUT as it was.
    EXPECT_EQ(Read("b.txt"), "a\nb\n");
    // With --force the LF-only out.txt is written over b.txt, which already held those same bytes.
    EXPECT_EQ(Run("to-lf", {Path("out.txt"), "-o", Path("b.txt"), "--force"}), 0);
    EXPECT_EQ(Read("b.txt"), "a\nb\n");
    EXPECT_EQ(Run("remove-line-ends", {Path("b.txt"), "-o", Path("b.txt"), "--force"}), 1);
    EXPECT_EQ(Read("b.txt"), "a\nb\n");

    Write("w.txt", "0123456789abc\r\n");
    // The 13-character line is cut after 10 characters, and each piece gets a CR LF.
    EXPECT_EQ(Run("word-wrap", {Path("w.txt"), "--width", "10", "-o", Path("w2.txt")}), 0);
    EXPECT_EQ(Read("w2.txt"), "0123456789\r\nabc\r\n");
}

TEST_F(TransformToolTest, RulesCodesAndRefusals)
{
    Write("r.txt", "001 a\r\n002 b\r\n001 c\r\nx\r\n");
    EXPECT_EQ(Run("delete-lines", {Path("r.txt")}), 1);  // no rule stored
    // Rule 001=2 deletes each line starting with 001 plus the next one: "001 a" takes "002 b" and
    // "001 c" takes "x", so nothing is left.
    EXPECT_EQ(Run("delete-lines", {Path("r.txt"), "--rule", "001=2"}), 0);
    EXPECT_EQ(Read("r.txt"), "");
    Write("r.txt", "001 a\r\n002 b\r\n001 c\r\nx\r\n");
    EXPECT_EQ(Run("delete-lines", {Path("r.txt"), "--rule", "001=1", "--rule", "x=1"}), 0);
    EXPECT_EQ(Read("r.txt"), "002 b\r\n");
    // An empty key and, below, a block of 21 are bad arguments and give exit code 2.
    EXPECT_EQ(Run("delete-lines", {Path("r.txt"), "--rule", "=1"}), 2);
    EXPECT_EQ(Run("delete-lines", {Path("r.txt"), "--rule", "k=21"}), 2);

    Write("e.txt", "\xA4\xA2\r\n");
    EXPECT_EQ(Run("save-code", {Path("e.txt")}), 1);  // code 0: the warning
    // Naming the code with --code 1 lets the conversion run and rewrite the bytes.
    EXPECT_EQ(Run("save-code", {Path("e.txt"), "--code", "1"}), 0);
    EXPECT_EQ(Read("e.txt"), "\x82\xA0\r\n");

    // A UTF-16 LE file with its byte order mark is refused by to-lf and word-wrap.
    Write("u.txt", QByteArray("\xFF\xFE", 2) + ToUtf16Le(u"a\r\n"));
    EXPECT_EQ(Run("to-lf", {Path("u.txt")}), 1);
    EXPECT_EQ(Run("word-wrap", {Path("u.txt"), "--width", "2"}), 1);
    Write(".hidden.txt", "a \r\n");
    // A name starting with a dot is refused, and its bytes stay.
    EXPECT_EQ(Run("right-trim", {Path(".hidden.txt")}), 1);
    EXPECT_EQ(Read(".hidden.txt"), "a \r\n");
    EXPECT_EQ(Run("right-trim", {Path("missing.txt")}), 1);
    // Width 1 is a bad argument (2), while width 10 was accepted above.
    EXPECT_EQ(Run("word-wrap", {Path("w.txt"), "--width", "1"}), 2);
}

TEST_F(TransformToolTest, Utf8LfFilesKeepTheirForm)
{
    const QByteArray text = QStringLiteral(u"日本語 ü  \n削除 x\n末尾 \n").toUtf8();
    Write("u8.txt", text);
    EXPECT_EQ(Run("right-trim", {Path("u8.txt"), "-o", Path("t.txt")}), 0);
    // The blanks before each LF are trimmed, and the lines stay UTF-8 with LF ends.
    EXPECT_EQ(Read("t.txt"), QStringLiteral(u"日本語 ü\n削除 x\n末尾\n").toUtf8());
    EXPECT_EQ(Run("delete-lines",
                  {Path("u8.txt"), "--rule", QStringLiteral(u"削除=1"), "-o", Path("d.txt")}),
              0);
    EXPECT_EQ(Read("d.txt"), QStringLiteral(u"日本語 ü  \n末尾 \n").toUtf8());
    // Without --code a UTF-8 file is written in Shift_JIS, "?" for what it lacks.
    // Locked by another program: the lock is what is said, not a missing --code.
    {
        // The exclusive handle lives only inside this block, so the later save-code at the end of
        // the test can open the file.
        const auto held = OpenFile(Path("u8.txt"), int(QIODevice::ReadWrite), FileShare::Exclusive);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run("save-code", {Path("u8.txt")}), 1);
        const QString said = QString::fromUtf8(testing::internal::GetCapturedStderr());
        EXPECT_FALSE(said.contains(QStringLiteral(u"標準値"))) << said.toStdString();
        EXPECT_EQ(Read("u8.txt"), text);
    }
    EXPECT_EQ(Run("save-code", {Path("u8.txt")}), 0);
    // Characters Shift_JIS lacks become "?", and the LF ends are kept.
    EXPECT_EQ(Read("u8.txt"), ToSjis(u"日本語 ?  \n削除 x\n末尾 \n"));
}

TEST_F(TransformToolTest, LineCopyAndLineDelete)
{
    // The last line "5" has no line end.
    Write("l.txt", "1\r\n2\r\n3\r\n4\r\n5");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run("line-copy", {Path("l.txt"), "2", "3"}), 0);
    // Copied lines go to stdout with LF ends only.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2\n3\n");
    // A range whose start is after its end is a bad argument.
    EXPECT_EQ(Run("line-copy", {Path("l.txt"), "3", "2"}), 2);
    EXPECT_EQ(Run("line-delete", {Path("l.txt"), "2", "3", "-o", Path("m.txt")}), 0);
    EXPECT_EQ(Read("m.txt"), "1\r\n4\r\n5");
    EXPECT_EQ(Read("l.txt"), "1\r\n2\r\n3\r\n4\r\n5");
    EXPECT_EQ(Run("line-delete", {Path("l.txt"), "4", "9"}), 0);
    EXPECT_EQ(Read("l.txt"), "1\r\n2\r\n3\r\n");

    // Lines past the viewer's 1,000,000 are reached: the whole range is copied and deleted.
    QByteArray big;
    for (int n = 1; n <= 1'000'010; ++n)
        big += QByteArray::number(n) + "\r\n";
    Write("big.txt", big);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run("line-copy", {Path("big.txt"), "999999", "1000010"}), 0);
    QByteArray copied;
    for (int n = 999'999; n <= 1'000'010; ++n)
        copied += QByteArray::number(n) + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), copied.toStdString());
    EXPECT_EQ(Run("line-delete", {Path("big.txt"), "999990", "1000010"}), 0);
    // Deleting 999990 through the last line leaves 999989 as the final line.
    EXPECT_TRUE(Read("big.txt").endsWith("\r\n999989\r\n"));
}

}  // namespace
