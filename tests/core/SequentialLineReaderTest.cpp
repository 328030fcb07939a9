/*
 * Tests SequentialLineLength and SequentialLineReader, which read a file line by line. The reader
 * hands out each line, end bytes included, in one of three forms: a raw byte view (NextBytes), a
 * decoded QString (Next), or the line without its end (NextContent). A line is split into pieces
 * of at most kBlockSize bytes, and joining every piece gives the file back byte for byte. Each
 * test writes its input into a temporary folder and checks line lengths, decoding, the pieces at
 * block edges, line-end detection and what happens when a file is missing or shrinks while being
 * read.
 */
#include "core/SequentialLineReader.h"

#include "core/RuntimeError.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kolbran;

namespace {

// Writes the bytes to in.txt in the given folder and returns the path. A failed open only records
// a test failure, so the caller then reads a missing or empty file. The QFile is closed when it
// goes out of scope, which flushes the bytes before the path is used.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The loop stops at the first empty view. Kept line ends make real lines non-empty, so an empty
// view marks the end. The AtEnd check catches an empty view handed out before the end of the file.
QList<QByteArray> ReadAllLines(const QString& path)
{
    SequentialLineReader reader(path);
    QList<QByteArray> lines;
    for (QByteArrayView line = reader.NextBytes(); !line.isEmpty(); line = reader.NextBytes())
        lines.append(line.toByteArray());
    EXPECT_TRUE(reader.AtEnd());
    return lines;
}

}  // namespace

// Each case gives a block, whether it is UTF-16, and whether the file ends with it, then the
// length of its first line. For example, "ab\r\ncd" gives 4: "ab" plus CR LF, leaving "cd". In the
// first UTF-16 case, "a\0" plus the four-byte end gives 6 and leaves "b". In the unaligned case,
// CR LF pairs starting at odd offsets are not line ends, so the whole 7-byte block is one line.
TEST(SequentialLineReader, LineLengthRules)
{
    struct Case {
        QByteArray block;
        bool utf16;
        bool fileEnds;
        qsizetype expected;
    };
    // CR LF in UTF-16 little-endian, four bytes.
    const QByteArray u16End("\x0D\x00\x0A\x00", 4);
    const Case cases[] = {
        {"ab\r\ncd", false, true, 4},
        {"ab\rcd\r\n", false, true, 7},       // a lone CR does not end the line
        {"abc", false, true, 3},              // no end: the whole block
        {"abc\r", false, false, 3},           // a CR cut by the block's end waits
        {"abc\r", false, true, 4},            // ... but not at the end of the file
        {QByteArray("a\0", 2) + u16End + "b", true, true, 6},
        {QByteArray("\x0D\x00\x0A\x0D\x00\x0A\x00", 7), true, true, 7},  // unaligned: no end
        {QByteArray("a\0b\0\x0D\x00", 6), true, false, 4},
        {QByteArray("a\0b\0\x0D\x00\x0A", 7), true, false, 4},
    };
    // On failure the block is printed in hex so the case can be found.
    for (const Case& c : cases)
        EXPECT_EQ(SequentialLineLength(c.block, c.utf16, true, c.fileEnds), c.expected)
            << c.block.toHex().constData();
}

// With no byte order mark the file is not read as UTF-16, and Next decodes each line with its end
// kept. The test expects the two bytes of the second line to come back as あ. BytesRead counts raw
// bytes: 4 after "41\r\n". After the last line, which has no end, AtEnd is true and Next returns
// nullopt.
TEST(SequentialLineReader, ReadsShiftJisLinesAndCountsBytes)
{
    QTemporaryDir dir;
    const QByteArray text = QByteArray("41\r\n\x82\xA0x\r\nlast");
    const QString path = WriteFile(dir, text);
    SequentialLineReader reader(path);
    EXPECT_FALSE(reader.IsUtf16());
    EXPECT_EQ(reader.FileSize(), text.size());
    EXPECT_EQ(reader.Next(), QStringLiteral("41\r\n"));
    EXPECT_EQ(reader.BytesRead(), 4);
    EXPECT_EQ(reader.Next(), QStringLiteral(u"あx\r\n"));
    EXPECT_EQ(reader.Next(), QStringLiteral("last"));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Next(), std::nullopt);
}

// A leading FF FE makes the reader take the file as UTF-16. The mark is not stripped: it comes
// back as U+FEFF at the start of the first line, and the second line "B" has no end.
TEST(SequentialLineReader, Utf16KeepsTheMarkOnTheFirstLine)
{
    QTemporaryDir dir;
    const QByteArray bytes = QByteArray("\xFF\xFE" "4\0" "1\0" "\r\0\n\0" "B\0", 12);
    const QString path = WriteFile(dir, bytes);
    SequentialLineReader reader(path);
    EXPECT_TRUE(reader.IsUtf16());
    EXPECT_EQ(reader.Next(), QStringLiteral(u"\uFEFF41\r\n"));
    EXPECT_EQ(reader.Next(), QStringLiteral("B"));
    EXPECT_EQ(reader.Next(), std::nullopt);
}

TEST(SequentialLineReader, LongLinesComeInBlocksAndLoseNoByte)
{
    QTemporaryDir dir;
    // 4095 bytes then CR LF: the first block ends on the CR, which waits for the next line.
    QByteArray bytes(4095, 'a');
    bytes += "\r\n";
    bytes += QByteArray(10000, 'b');
    bytes += "\r\nend";
    const QList<QByteArray> lines = ReadAllLines(WriteFile(dir, bytes));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray(4095, 'a'));
    // The CR LF split from the run of a's comes back as a line of its own.
    EXPECT_EQ(lines[1], QByteArray("\r\n"));
    // Joining every piece must rebuild the input exactly, so no byte may be dropped or repeated at
    // a block edge, and no piece may pass kBlockSize.
    QByteArray joined;
    for (const QByteArray& l : lines) {
        EXPECT_LE(l.size(), SequentialLineReader::kBlockSize);
        joined += l;
    }
    EXPECT_EQ(joined, bytes);
    EXPECT_EQ(lines.last(), QByteArray("end"));
}

// The constructor itself throws for a path that does not exist, before any line is read.
TEST(SequentialLineReader, MissingFileThrows)
{
    QTemporaryDir dir;
    EXPECT_THROW(SequentialLineReader(dir.filePath(QStringLiteral("none"))), RuntimeError);
}

TEST(SequentialLineReader, AFileCutShortWhileReadEndsInError62)
{
    // Past the first read-ahead block, so that the cut comes between two reads; cut to
    // nothing and to a size beyond what was read.
    for (const qint64 cutTo : {qint64(0), qint64(1'500'001)}) {
        SCOPED_TRACE(cutTo);
        QTemporaryDir dir;
        QByteArray bytes;
        // Numbered lines with CR LF ends until the file reaches 3,000,000 bytes.
        for (int i = 0; bytes.size() < 3'000'000; ++i)
            bytes += QByteArray::number(i) + "\r\n";
        const QString path = WriteFile(dir, bytes);
        SequentialLineReader reader(path);
        // Reading the first line sets the reader going before the file is resized under it.
        ASSERT_EQ(reader.NextBytes(), QByteArray("0\r\n"));
        ASSERT_TRUE(QFile::resize(path, cutTo));
        try {
            // Reading on must end in RuntimeError with Err::InputPastEnd. A loop that ends on an
            // empty view means the shortened file was taken as whole.
            while (!reader.NextBytes().isEmpty()) {
            }
            ADD_FAILURE() << "the shorter file was read as if whole";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), Err::InputPastEnd);
        }
    }
}

TEST(SequentialLineReader, DetectedFormsReadTheirOwnLines)
{
    const QTemporaryDir dir;
    // 4094 one-byte characters, so that a three-byte UTF-8 sequence after them crosses the block
    // edge.
    const QByteArray a = QString(4094, u'a').toUtf8();
    const QByteArray sjisA = QByteArray("\x82\xA0", 2);
    struct Case {
        const char* name;
        QByteArray file;
        QList<QByteArray> lines;     // as stored, line end included
        QList<QByteArray> contents;  // NextContent
    };
    // In the last-CR case, a lone CR at the end of a CR LF file is kept as content, not taken as a
    // line end.
    const Case cases[] = {
        {"LF", "ab\ncd\n\nef", {"ab\n", "cd\n", "\n", "ef"}, {"ab", "cd", "", "ef"}},
        {"CR", "ab\rcd\r", {"ab\r", "cd\r"}, {"ab", "cd"}},
        {"UTF-8 BOM CR LF",
         "\xEF\xBB\xBF\xE3\x81\x82\r\nx\r\n",
         {"\xEF\xBB\xBF\xE3\x81\x82\r\n", "x\r\n"},
         {"\xE3\x81\x82", "x"}},
        // A block's end inside a UTF-8 sequence: the sequence starts the next piece.
        {"UTF-8 cut", a + "\xE3\x81\x82\n", {a, "\xE3\x81\x82\n"}, {a, "\xE3\x81\x82"}},
        {"last CR of a CR LF file",
         "\xE3\x81\x82\r\nb\r",
         {"\xE3\x81\x82\r\n", "b\r"},
         {"\xE3\x81\x82", "b\r"}},
        {"Shift_JIS LF", sjisA + "\n" + sjisA, {sjisA + "\n", sjisA}, {sjisA, sjisA}},
    };
    for (const Case& c : cases) {
        const QString path = WriteFile(dir, c.file);
        // The second argument turns on line-end detection. Two readers over the same file let
        // NextBytes and NextContent each start from the beginning.
        SequentialLineReader reader(path, true);
        SequentialLineReader contentReader(path, true);
        QList<QByteArray> lines, contents;
        for (QByteArrayView line = reader.NextBytes(); !line.isEmpty(); line = reader.NextBytes())
            lines.append(line.toByteArray());
        // NextContent gives nullopt only at the end. An empty line is an engaged empty view, so
        // the LF case yields "" and the loop goes on past it.
        while (const std::optional<QByteArrayView> content = contentReader.NextContent())
            contents.append(content->toByteArray());
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(contents, c.contents) << c.name;
        EXPECT_TRUE(reader.AtEnd()) << c.name;
    }
    // The same LF file without detection: one line, as the reader always read it.
    const QString path = WriteFile(dir, "ab\ncd\n");
    SequentialLineReader literal(path);
    EXPECT_EQ(literal.NextContent()->toByteArray(), QByteArray("ab\ncd\n"));
    EXPECT_FALSE(literal.NextContent().has_value());
    // With detection on, Next decodes a UTF-8 line: E3 81 82 comes back as あ.
    SequentialLineReader utf8(WriteFile(dir, "\xE3\x81\x82\n"), true);
    EXPECT_EQ(utf8.Next(), std::optional<QString>(QStringLiteral(u"あ\n")));
}
