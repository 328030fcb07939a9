// kolbran-tool replace and splice.
#include "common/ToolTestFixture.h"

using namespace kolbran;
using namespace kolbran::test;

namespace {

// Runs the tool's commands in a folder the fixture owns; Run returns the exit code, and in these
// tests argument errors give 2 while refusals at run time give 1.
class EditorToolTest : public ToolFolderTest {
protected:
    EditorToolTest() : ToolFolderTest(RegisterEditorToolCommands, QStringLiteral("kolbran_editor")) {}
};

TEST_F(EditorToolTest, ReplaceRewritesInPlaceOrWritesTheOutput)
{
    // The file uses CR LF, and every expected result below keeps those line ends byte for byte.
    Write(QStringLiteral("a.txt"), "cat dog\r\ncat\r\n");
    // With -o the result goes to b.txt and a.txt is left alone.
    EXPECT_EQ(Run(QStringLiteral("replace"), {QStringLiteral("cat"), QStringLiteral("ox"), Path(QStringLiteral("a.txt")),
                                              QStringLiteral("-o"), Path(QStringLiteral("b.txt"))}),
              0);
    EXPECT_EQ(Read(QStringLiteral("b.txt")), "ox dog\r\nox\r\n");
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "cat dog\r\ncat\r\n");
    // An existing output is refused without --force.
    EXPECT_EQ(Run(QStringLiteral("replace"), {QStringLiteral("cat"), QStringLiteral("ox"), Path(QStringLiteral("a.txt")),
                                              QStringLiteral("-o"), Path(QStringLiteral("b.txt"))}),
              1);

    // Without -o the file is rewritten in place and its old content is kept in a.bak; the expected
    // bytes show TO stored in the file's own encoding, not as the UTF-8 it was given in.
    EXPECT_EQ(Run(QStringLiteral("replace"), {QStringLiteral("dog"), QStringLiteral("犬"), Path(QStringLiteral("a.txt"))}), 0);
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "cat \x8c\xa2\r\ncat\r\n");
    EXPECT_EQ(Read(QStringLiteral("a.bak")), "cat dog\r\ncat\r\n");  // the backup setting
    // The same text in place of itself: the file and its one real backup stay as they were.
    EXPECT_EQ(Run(QStringLiteral("replace"), {QStringLiteral("cat"), QStringLiteral("cat"), Path(QStringLiteral("a.txt"))}), 0);
    // A replacement that changes nothing still exits 0, and a.bak is not overwritten with a copy
    // of the current file.
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "cat \x8c\xa2\r\ncat\r\n");
    EXPECT_EQ(Read(QStringLiteral("a.bak")), "cat dog\r\ncat\r\n");

    // An unsavable TO and an empty FROM.
    EXPECT_EQ(Run(QStringLiteral("replace"), {QStringLiteral("cat"), QStringLiteral("€"), Path(QStringLiteral("a.txt"))}), 1);
    // A TO the file's encoding cannot hold is refused with 1, before anything is written.
    EXPECT_EQ(Read(QStringLiteral("a.txt")), "cat \x8c\xa2\r\ncat\r\n");
    // An empty FROM is an argument error, exit 2.
    EXPECT_EQ(Run(QStringLiteral("replace"), {QString(), QStringLiteral("x"), Path(QStringLiteral("a.txt"))}), 2);
}

TEST_F(EditorToolTest, SpliceReplacesInsertsAndDeletesLines)
{
    // The text file holds other bytes than the ones expected in the output, so splice converts the
    // inserted text into the target's encoding.
    Write(QStringLiteral("t.txt"), QByteArray("新しい\r\n"));
    const QString t = Path(QStringLiteral("t.txt"));
    struct Case {
        QString first, last;
        bool remove;
        QByteArray after;
    };
    const std::vector<Case> cases{
        {QStringLiteral("2"), QStringLiteral("2"), false, "1\r\n\x90\x56\x82\xb5\x82\xa2\r\n3\r\n"},
        {QStringLiteral("4"), QStringLiteral("3"), false, "1\r\n2\r\n3\r\n\x90\x56\x82\xb5\x82\xa2\r\n"},
        {QStringLiteral("1"), QStringLiteral("2"), true, "3\r\n"},
    };
    for (const Case& c : cases) {
        // d.txt is rewritten each round and must come out unchanged; --force is needed because
        // o.txt exists after the first round.
        Write(QStringLiteral("d.txt"), "1\r\n2\r\n3\r\n");
        QStringList args{Path(QStringLiteral("d.txt")), c.first, c.last};
        args += c.remove ? QStringList{QStringLiteral("--delete")} : QStringList{QStringLiteral("--text-file"), t};
        args += {QStringLiteral("-o"), Path(QStringLiteral("o.txt")), QStringLiteral("--force")};
        EXPECT_EQ(Run(QStringLiteral("splice"), args), 0);
        EXPECT_EQ(Read(QStringLiteral("o.txt")), c.after);
        EXPECT_EQ(Read(QStringLiteral("d.txt")), "1\r\n2\r\n3\r\n");
    }
    // Rejected ranges, each exit 2: 0 is below the first line, 3..1 starts more than one past its
    // end, 4 is past the last of three lines, and x is not a number.
    for (const auto& [first, last] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("0"), QStringLiteral("1")}, {QStringLiteral("3"), QStringLiteral("1")},
             {QStringLiteral("1"), QStringLiteral("4")}, {QStringLiteral("x"), QStringLiteral("1")}})
        EXPECT_EQ(Run(QStringLiteral("splice"), {Path(QStringLiteral("d.txt")), first, last, QStringLiteral("--delete")}), 2);
    // Neither --delete nor --text-file gives no change to make: exit 2.
    EXPECT_EQ(Run(QStringLiteral("splice"), {Path(QStringLiteral("d.txt")), QStringLiteral("1"), QStringLiteral("1")}), 2);
    EXPECT_EQ(Run(QStringLiteral("splice"), {Path(QStringLiteral("d.txt")), QStringLiteral("1"), QStringLiteral("1"),
                                             QStringLiteral("--delete")}),
              0);
    EXPECT_EQ(Read(QStringLiteral("d.txt")), "2\r\n3\r\n");
}

TEST_F(EditorToolTest, SpliceReachesLinesPastTheViewersLimit)
{
    // The tool indexes on disk: line 1,000,003 of 1,000,005 can be replaced, the rest kept.
    QByteArray text;
    for (int i = 1; i <= 1'000'005; ++i)
        text += i > 1'000'000 ? QByteArray::number(i) + "\r\n" : QByteArray("x\r\n");
    Write(QStringLiteral("big.txt"), text);
    Write(QStringLiteral("t.txt"), "new\r\n");
    EXPECT_EQ(Run(QStringLiteral("splice"), {Path(QStringLiteral("big.txt")), QStringLiteral("1000003"),
                                             QStringLiteral("1000003"), QStringLiteral("--text-file"),
                                             Path(QStringLiteral("t.txt")), QStringLiteral("-o"),
                                             Path(QStringLiteral("o.txt"))}),
              0);
    const QByteArray out = Read(QStringLiteral("o.txt"));
    EXPECT_EQ(out.size(), text.size() - 9 + 5);
    EXPECT_TRUE(out.endsWith("1000001\r\n1000002\r\nnew\r\n1000004\r\n1000005\r\n"));
    EXPECT_EQ(Run(QStringLiteral("splice"), {Path(QStringLiteral("big.txt")), QStringLiteral("1000006"),
                                             QStringLiteral("1000006"), QStringLiteral("--delete")}),
              2);
}

}  // namespace
