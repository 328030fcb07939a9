// Following a growing file step by step: the last lines at the start (read backwards across
// block edges), lines given only once complete (a CR LF or a character split between two
// writes), rotation, truncation, deletion and re-creation, and a line without an end that
// would otherwise fill the memory.
#include "viewer/Follow.h"

#include "core/CodePage.h"
#include "core/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

class FollowTest : public ::testing::Test {
protected:
    QString Path(const QString& name = QStringLiteral("log")) const { return dir.filePath(name); }
    void Write(const QByteArray& bytes, const QString& name = QStringLiteral("log"))
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void Append(const QByteArray& bytes)
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    }
    // Steps until nothing more waits; the text and the notices of all steps.
    static QByteArray Drain(FileFollower& follower, QStringList* notices = nullptr)
    {
        QByteArray text;
        for (int i = 0; i < 1000; ++i) {
            const FollowStep step = follower.Step();
            text += step.text;
            EXPECT_EQ(step.lines, step.text.count('\n'));
            if (notices)
                *notices += step.notices;
            if (!step.more)
                break;
        }
        return text;
    }
    QByteArray StartText(const QByteArray& bytes, int64_t lines, bool detect = true)
    {
        Write(bytes);
        FileFollower follower(Path(), detect);
        follower.Start(lines);
        return Drain(follower);
    }

    QTemporaryDir dir;
};

QByteArray Sjis(const QString& text)
{
    return ToSjis(text);
}

TEST_F(FollowTest, StartsWithTheLastCompleteLines)
{
    const struct {
        const char* name;
        QByteArray bytes;
        int64_t lines;
        QByteArray printed;
        bool detect = true;
    } cases[] = {
        {"Lf", "a\nb\nc\n", 2, "b\nc\n"},
        {"UnfinishedLastLineWaits", "a\nb\nc", 2, "a\nb\n"},
        {"None", "a\nb\n", 0, ""},
        {"FewerThanAsked", "a\nb\n", 10, "a\nb\n"},
        {"Empty", "", 10, ""},
        {"EmptyLines", "\n\n\n", 2, "\n\n"},
        {"CrLfShiftJis", Sjis(QStringLiteral(u"一\r\n二\r\n三\r\n")), 2,
         QStringLiteral(u"二\n三\n").toUtf8()},
        {"LoneCrIsDataInCrLf", "a\r\nb\rc\r\n", 1, "b\rc\n"},
        {"Cr", "a\rb\rc\r", 1, "c\n"},
        {"Utf8BomNotText", "\xEF\xBB\xBFx\ny\n", 5, "x\ny\n"},
        {"Utf16",
         QByteArray("\xFF\xFE"
                    "a\0\r\0\n\0b\0\r\0\n\0",
                    14),
         1, "b\n"},
        {"Utf16All",
         QByteArray("\xFF\xFE"
                    "a\0\r\0\n\0b\0\r\0\n\0",
                    14),
         5, "a\nb\n"},
        // Literal mode: LF is data, so no line is complete yet.
        {"LiteralLfHasNoLineEnd", "a\nb\n", 5, "", false},
        {"LiteralCrLf", "a\r\nb\r\n", 1, "b\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartText(c.bytes, c.lines, c.detect), c.printed) << c.name;
}

// The backward read goes by blocks of 64 KiB: a CR LF across a block edge is one line end,
// and lines reaching over several blocks are counted right.
TEST_F(FollowTest, LastLinesAcrossReadBlocks)
{
    for (int tailBytes : {65532, 65535, 65538}) {
        QByteArray tail;
        while (tail.size() < tailBytes)
            tail += "y\r\n";
        const int tailLines = int(tail.size() / 3);
        const QByteArray middle = QByteArray(70000, 'm') + "\r\n";
        const QByteArray bytes = QByteArray("head\r\n") + middle + tail;
        EXPECT_EQ(StartText(bytes, tailLines), tail.replace("\r\n", "\n")) << tailBytes;
        EXPECT_EQ(StartText(bytes, tailLines + 1).left(70001), QByteArray(70000, 'm') + "\n")
            << tailBytes;
        EXPECT_EQ(StartText(bytes, tailLines + 2).left(5), QByteArray("head\n")) << tailBytes;
    }
}

// Appends cut anywhere: a line is given once, when its end has come.
TEST_F(FollowTest, LinesGivenWhenCompleted)
{
    Write("old\r\n");
    FileFollower follower(Path(), true);
    follower.Start(0);
    const struct {
        QByteArray append;
        QByteArray printed;
    } steps[] = {
        {"", ""},
        {"one\r\ntw", "one\n"},
        {"o\r", ""},  // the CR of a CR LF, its LF not yet written
        {"\n", "two\n"},
        {"\xE3\x81", ""},  // half of あ (a UTF-8 file: see the form below)
        {"\x82\r\n\r\n", "\xE3\x81\x82\n\n"},
        {"x\ry\r\n", "x\ry\n"},  // a lone CR is data
    };
    for (const auto& s : steps) {
        Append(s.append);
        EXPECT_EQ(Drain(follower), s.printed) << s.append.toStdString();
    }
}

// A file that begins empty is looked at again as it grows: its form is known only once it
// holds a line end (a log just created by a rotation).
TEST_F(FollowTest, FormOfAFileThatBeganEmpty)
{
    Write("");
    FileFollower follower(Path(), true);
    follower.Start(10);
    EXPECT_EQ(Drain(follower), "");
    Append(QStringLiteral(u"α").toUtf8());
    EXPECT_EQ(Drain(follower), "");
    Append(QStringLiteral(u"\nβ\n").toUtf8());
    EXPECT_EQ(Drain(follower), QStringLiteral(u"α\nβ\n").toUtf8());
    EXPECT_EQ(follower.Form().lineEnd, LineEnd::Lf);
    EXPECT_TRUE(follower.Form().IsUtf8());
}

// Rotation (rename, then a new file under the name), truncation, deletion and re-creation:
// what the old file still held is given first, its unfinished line as it stands; then the
// new file from its start. Each change is said once.
TEST_F(FollowTest, RotationTruncationDeletion)
{
    Write("1\n2\n");
    FileFollower follower(Path(), true);
    follower.Start(1);
    QStringList notices;
    EXPECT_EQ(Drain(follower, &notices), "2\n");

    Append("3\n4");
    ASSERT_TRUE(QFile::rename(Path(), Path(QStringLiteral("log.1"))));
    Write("5\n");
    EXPECT_EQ(Drain(follower, &notices), "3\n4\n5\n");
    EXPECT_EQ(notices,
              QStringList{Path() + QStringLiteral(" has been replaced; following new file")});

    notices.clear();
    Append("6\n7");
    EXPECT_EQ(Drain(follower, &notices), "6\n");
    ASSERT_TRUE(QFile::resize(Path(), 0));
    EXPECT_EQ(Drain(follower, &notices), "7\n");
    Append("8\n");
    EXPECT_EQ(Drain(follower, &notices), "8\n");
    EXPECT_EQ(notices, QStringList{Path() + QStringLiteral(": file truncated")});

    notices.clear();
    Append("9\n");
    ASSERT_TRUE(QFile::remove(Path()));
    EXPECT_EQ(Drain(follower, &notices), "9\n");
    EXPECT_EQ(Drain(follower, &notices), "");
    Write("10\n");
    EXPECT_EQ(Drain(follower, &notices), "10\n");
    EXPECT_EQ(notices, (QStringList{Path() + QStringLiteral(" has become inaccessible"),
                                    Path() + QStringLiteral(" has appeared; following new file")}));
}

// A line without an end is given in pieces of about 1 MiB, never inside a character, and
// nothing of it is lost or repeated.
TEST_F(FollowTest, EndlessLineInPieces)
{
    const QString line(1'200'000, QChar(0x3042));  // あ, 3 bytes each in UTF-8
    Write("start\n");
    FileFollower follower(Path(), true);
    follower.Start(0);
    Append(line.toUtf8());
    const QByteArray pieces = Drain(follower);
    Append("\n");
    const QByteArray all = pieces + Drain(follower);
    const QStringList printed = QString::fromUtf8(all).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(printed.size(), 3);
    for (const QString& piece : printed) {
        EXPECT_LE(piece.toUtf8().size(), kFollowLongLine);
        EXPECT_FALSE(piece.contains(QChar(0xFFFD)));
    }
    EXPECT_EQ(printed.join(QString()), line);
}

TEST_F(FollowTest, RefusesWhatIsNoFile)
{
    for (const QString& name : {Path(QStringLiteral("missing")), dir.path()}) {
        FileFollower follower(name, true);
        EXPECT_THROW(follower.Start(10), RuntimeError) << name.toStdString();
    }
}

}  // namespace
