// Streaming a file's lines, and the file sets of the multi-file dialogs.
#include "multifile/FileLines.h"
#include "multifile/FileSet.h"

#include "core/RuntimeError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kolbran;

namespace {

// The check uses EXPECT_TRUE because ASSERT_* macros can only be used in functions returning void.
// QFile closes and flushes when f goes out of scope, so the file is complete once the path is
// returned.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Reads the file to its end with the default FileLines settings. Each view is copied so that the
// returned list owns its bytes.
QList<QByteArray> Lines(const QString& path)
{
    FileLines lines(path);
    QList<QByteArray> out;
    QByteArrayView line;
    while (lines.Next(&line))
        out.append(line.toByteArray());
    return out;
}

// Each line keeps its own CR LF. A lone LF or CR stays inside the line, a last line without an end
// is still returned, and an empty file yields no lines.
TEST(FileLines, SplitsAtCrLfOnly)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb", {"a\r\n", "b"}},
        {"a\nb\rc\r\n", {"a\nb\rc\r\n"}},
        {"\r\n\r\n", {"\r\n", "\r\n"}},
        {"x\r", {"x\r"}},
        // UTF-16: the mark is not part of line 1; 0D 0A inside a character is no line end.
        {QByteArray("\xFF\xFE" "A\x00\r\x00\n\x00" "\x0D\x0A\r\x00\n\x00", 14),
         {QByteArray("A\x00\r\x00\n\x00", 6), QByteArray("\x0D\x0A\r\x00\n\x00", 6)}},
    };
    // Every case reuses the name "f". Opening WriteOnly truncates the file, and the hex of the
    // input is printed on a failure.
    for (const Case& c : cases)
        EXPECT_EQ(Lines(Write(dir, QStringLiteral("f"), c.bytes)), c.lines) << c.bytes.toHex().constData();
}

TEST(FileLines, LineEndsAcrossBlocksAndLongLinesInPieces)
{
    QTemporaryDir dir;
    // A CR LF pair split by the 1 MiB block boundary is still one line end.
    QByteArray bytes((1 << 20) - 1, 'a');
    bytes += "\r\nb";
    EXPECT_EQ(Lines(Write(dir, QStringLiteral("a"), bytes)), (QList<QByteArray>{bytes.left((1 << 20) + 1), "b"}));

    // Without line ends, pieces of at most kMaxLinePiece bytes that never cut a double-byte
    // character, and all bytes come back.
    QByteArray big = "a";
    // The input is "a" followed by two-byte Shift_JIS characters, so its length is always odd.
    while (big.size() < FileLines::kMaxLinePiece + 100)
        big += "\x88\x9F";
    const QList<QByteArray> pieces = Lines(Write(dir, QStringLiteral("b"), big));
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_LE(pieces[0].size(), FileLines::kMaxLinePiece);
    // An odd first piece means it ends after "a" plus whole two-byte characters, so no character
    // was cut in half.
    EXPECT_EQ(pieces[0].size() % 2, 1);  // "a" and whole characters
    EXPECT_EQ(pieces[0] + pieces[1], big);
}

TEST(FileLines, RefusesFoldersAndMissingFiles)
{
    QTemporaryDir dir;
    // Both a folder and a missing path make the constructor throw RuntimeError.
    for (const QString& path : {dir.path(), dir.filePath(QStringLiteral("missing"))})
        EXPECT_THROW(FileLines{path}, RuntimeError);
}

TEST(FileLines, ALentBufferServesFileAfterFileAndComesBack)
{
    QTemporaryDir dir;
    // At more than 3 MiB, this file takes several 1 MiB blocks, while small.txt fits in far less
    // than one.
    const QString big = Write(dir, QStringLiteral("big.txt"), QByteArray(3 << 20, 'x') + "\r\nend");
    const QString small = Write(dir, QStringLiteral("small.txt"), "a\r\nb");
    QByteArray buffer;
    // The order big, small, big checks that the buffer still serves the larger file after lending
    // it to the smaller one.
    for (const QString& path : {big, small, big}) {
        QList<QByteArray> seen;
        {
            // The reader lives in its own inner scope so it is destroyed, and the buffer handed
            // back, before the capacity check below.
            FileLines lines(path, FileLines::Cut::Pieces, false, &buffer);
            QByteArrayView line;
            while (lines.Next(&line))
                seen.append(line.toByteArray());
        }
        // A lent buffer must give the same lines as a reader using its own storage.
        EXPECT_EQ(seen, Lines(path));
        EXPECT_GE(buffer.capacity(), 1 << 20);  // given back for the next file
    }
    // A file that cannot be read gives the buffer back too.
    EXPECT_THROW(FileLines(dir.filePath(QStringLiteral("gone.txt")), FileLines::Cut::Pieces, false,
                           &buffer, true),
                 RuntimeError);
    EXPECT_GE(buffer.capacity(), 1 << 20);
}

// With the second argument false, the third selects the byte code: 0 reads Shift_JIS and 1 reads
// EUC-JP, as the comment marks. With it true, the bytes are read as UTF-16 without a mark.
TEST(FileLines, TextUnderTheDisplayCode)
{
    EXPECT_EQ(FileLineText("\x88\x9F\r\n", false, 0), QStringLiteral(u"亜\r\n"));
    EXPECT_EQ(FileLineText("\xB0\xA1\r\n", false, 1), QStringLiteral(u"亜\r\n"));  // EUC-JP
    EXPECT_EQ(FileLineText(QByteArray("\x0AN", 2), true, 1), QStringLiteral(u"上"));
}

TEST(FileSet, ListsAndChoice)
{
    QTemporaryDir dir;
    Write(dir, QStringLiteral("b.txt"), "x");
    Write(dir, QStringLiteral("a.txt"), "x");
    Write(dir, QStringLiteral(".h.txt"), "x");
    const QString ro = Write(dir, QStringLiteral("r.txt"), "x");
    // r.txt becomes read-only for its owner. It is listed for Search but left out for Replace,
    // while the dot-named file appears in both lists.
    QFile::setPermissions(ro, QFile::ReadOwner);
    EXPECT_EQ(FileSetNames(dir.path(), QStringLiteral("*.txt"), FileSetUse::Search),
              (QStringList{QStringLiteral(".h.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                           QStringLiteral("r.txt")}));
    EXPECT_EQ(FileSetNames(dir.path(), QStringLiteral("*.txt"), FileSetUse::Replace),
              (QStringList{QStringLiteral(".h.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(FileSetPatterns(FileSetUse::Search).size(), 3);
    EXPECT_EQ(FileSetPatterns(FileSetUse::Print).size(), 5);
    EXPECT_EQ(FileSetCountText(12), QStringLiteral(u"対象ﾌｧｲﾙ数: 12"));

    QStringList unlisted;
    // The result follows the order of the set ("a" before "c"), not the order of the request. A
    // requested name missing from the set goes to unlisted instead.
    EXPECT_EQ(ChooseFromSet({"a", "b", "c"}, {"c", "a", "z"}, &unlisted), (QStringList{"a", "c"}));
    EXPECT_EQ(unlisted, QStringList{"z"});
}

}  // namespace
