/*
 * Checks the dump text layout. Each 512-byte record becomes lines made of an 8-digit hex offset,
 * four-byte hex groups and a character column. Every line ends in CR LF except the last line of
 * the file, which is padded so its character column lines up. The character column keeps one place
 * per byte whatever the code (Shift_JIS, UTF-16, UTF-8 or an EBCDIK table), and
 * AppendDumpRecordBytes must give exactly ToSjis of the DumpRecordText. Also covered are the page
 * arithmetic, the mapping of pages onto a scroll bar capped at 32767, and the page move commands.
 */
#include "binary/DumpFormat.h"

#include "core/CodePage.h"
#include "core/JapaneseCodes.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace kolbran;

namespace {

// Each int is cut to a char, so values from 0x80 to 0xFF give high bytes.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += char(v);
    return b;
}

// Bytes run from start upward, wrapping at 256.
QByteArray Counting(int n, int start = 0)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += char((start + i) & 0xFF);
    return b;
}

// The defaults are 512-byte pages and the Shift_JIS column.
DumpLayout Layout(int bytesPerLine, int pageBytes = 512, DumpCharCode code = DumpCharCode::ShiftJis)
{
    DumpLayout l;
    l.bytesPerLine = bytesPerLine;
    l.pageBytes = pageBytes;
    l.code = code;
    return l;
}

// Text that ends in CR LF gives an empty last element.
QStringList Lines(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}

}  // namespace

TEST(DumpFormat, HexByteHasTwoUpperCaseDigits)
{
    EXPECT_EQ(HexByte(0x0A), QStringLiteral("0A"));
    EXPECT_EQ(HexByte(0xFF), QStringLiteral("FF"));
    EXPECT_EQ(HexByte(0), QStringLiteral("00"));
}

TEST(DumpFormat, FullLineLayout)
{
    QByteArray record(512, '\0');
    const QByteArray line = Bytes({0x41, 0x42, 0x43, 0x44}) + Counting(12);
    record.replace(0x1A0, 16, line);
    const QStringList lines = Lines(DumpRecordText(record, 1, false, Layout(16)));
    ASSERT_EQ(lines.size(), 33);  // 32 lines, each ended, so an empty rest
    // Bytes below 0x20 show as dots in the character column.
    EXPECT_EQ(lines[26], QStringLiteral("000001A0 41424344 00010203 04050607 08090A0B  ABCD............"));
    EXPECT_TRUE(lines.last().isEmpty());

    // Record 2 starts at offset 0x200. At 32 bytes per line it is 16 lines, plus the empty rest.
    const QStringList wide = Lines(DumpRecordText(record, 2, false, Layout(32)));
    ASSERT_EQ(wide.size(), 17);
    // The hex part is 9 + 4*9 + 1 + 4*9 + 1 = 83 characters, with two spaces after the fourth
    // group and after the eighth.
    EXPECT_EQ(wide[0].left(83), QStringLiteral("00000200 00000000 00000000 00000000 00000000  "
                                               "00000000 00000000 00000000 00000000  "));
    EXPECT_EQ(wide[0].size(), 83 + 32);
}

TEST(DumpFormat, LastLineIsPaddedAndUnended)
{
    struct Case {
        int size;
        int bytesPerLine;
        int lines;
        QString lastLine;
    };
    const Case cases[] = {
        // One byte: two digits, 35 spaces, the character.
        {1, 16, 1, QStringLiteral("00000000 41") + QString(35, u' ') + u'A'},
        // Exactly one record: the last line is full and has two spaces after its fourth group.
        {512, 16, 32, QStringLiteral("000001F0 41414141 41414141 41414141 41414141  ") + QString(16, u'A')},
        {5, 16, 1, QStringLiteral("00000000 41414141 41") + QString(26, u' ') + QStringLiteral("AAAAA")},
        // 32 bytes per line ending in the first block: both block spaces are padding.
        {1, 32, 1, QStringLiteral("00000000 41") + QString(72, u' ') + u'A'},
        {20, 32, 1, QStringLiteral("00000000 41414141 41414141 41414141 41414141  41414141") + QString(29, u' ') + QString(20, u'A')},
    };
    for (const Case& c : cases) {
        // last=true, so the text must not end in CR LF.
        const QString text = DumpRecordText(QByteArray(c.size, 'A'), 1, true, Layout(c.bytesPerLine));
        EXPECT_FALSE(text.endsWith(QStringLiteral("\r\n"))) << c.size;
        const QStringList lines = Lines(text);
        EXPECT_EQ(lines.size(), c.lines) << c.size;
        EXPECT_EQ(lines.last(), c.lastLine) << c.size;
        // The character column starts at 46 for 16 bytes per line and at 83 for 32.
        const int column = c.bytesPerLine == 32 ? 83 : 46;
        // The last line has one character per byte it holds. For 20 bytes at 32 per line that is
        // 20; for 512 at 16 it is a full 16.
        EXPECT_EQ(lines.last().size() - column, c.size % c.bytesPerLine == 0 ? c.bytesPerLine : c.size % c.bytesPerLine);
    }
}

TEST(DumpFormat, ThousandBytesInOneKilobytePage)
{
    const qint64 size = 1000;
    const DumpLayout layout = Layout(16, 1024);
    // 1000 bytes fit one 1024-byte page, which spans records 1 and 2.
    EXPECT_EQ(DumpPageCount(size, layout), 1);
    const RecordRange range = DumpPageRecords(1, size, layout);
    EXPECT_EQ(range.first, 1);
    EXPECT_EQ(range.last, 2);
    const QByteArray data = Counting(1000, 0x41);
    const QString page = DumpRecordText(data.first(512), 1, false, layout) +
                         DumpRecordText(data.sliced(512), 2, true, layout);
    const QStringList lines = Lines(page);
    // Record 1 gives 32 lines and the 488 bytes of record 2 give 31, the last holding 8 bytes.
    ASSERT_EQ(lines.size(), 63);
    EXPECT_TRUE(lines[31].startsWith(QStringLiteral("000001F0 ")));
    EXPECT_TRUE(lines[32].startsWith(QStringLiteral("00000200 ")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("000003E0 ")));
    EXPECT_EQ(lines.last().size(), 46 + 8);
    // Byte 992 counting from 0x41 is (65 + 992) mod 256 = 0x21. Eight bytes make two groups, and
    // 20 spaces pad the hex part to its 37 characters.
    EXPECT_EQ(lines.last().mid(9, 37), QStringLiteral("21222324 25262728") + QString(20, u' '));
}

TEST(DumpFormat, ShiftJisColumn)
{
    const DumpLayout layout = Layout(16);
    struct Case {
        QByteArray bytes;
        QString column;
    };
    const Case cases[] = {
        {Bytes({0x82, 0xA0, 0x41}), QStringLiteral(u"あA")},
        {Bytes({0xB1, 0x7E, 0x7F, 0x80, 0xA0, 0x00}), QStringLiteral(u"ｱ~....")},
        {Bytes({0x82, 0x30}), QStringLiteral(".0")},   // no trail byte: the lead is a dot
        {Bytes({0xEB, 0x40}), QStringLiteral(".@")},   // EB is not a lead byte here
        {Bytes({0x41, 0x82}), QStringLiteral("A.")},   // a lead that ends the line
    };
    // The range given is the first and last index, both included.
    for (const Case& c : cases)
        EXPECT_EQ(DumpCharColumn(c.bytes, 0, c.bytes.size() - 1, layout), c.column)
            << c.bytes.toHex().constData();
}

TEST(DumpFormat, DoubleByteCharacterSplitByALineEnd)
{
    // The lead byte is at index 15, the last byte of the first 16-byte line.
    QByteArray data(15, 'x');
    data += Bytes({0x82, 0xA0});
    data += "yz";
    const QStringList lines = Lines(DumpRecordText(data, 1, true, Layout(16)));
    ASSERT_EQ(lines.size(), 2);
    // The pair split by the line end becomes a dot on each line, so neither line gets wider.
    EXPECT_EQ(lines[0].mid(46), QString(15, u'x') + u'.');
    EXPECT_EQ(lines[1].mid(46), QStringLiteral(".yz"));
}

TEST(DumpFormat, Utf16Column)
{
    const DumpLayout layout = Layout(16, 512, DumpCharCode::Utf16);
    // CR and LF become dots; a 00 low byte becomes a dot; 00 high bytes stay.
    const QByteArray bytes = Bytes({0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x00, 0x30, 0x42, 0x30});
    // Five little-endian units give five places.
    EXPECT_EQ(DumpCharColumn(bytes, 0, bytes.size() - 1, layout), QStringLiteral(u"A..\u302Eあ"));
}

// A sequence at its first byte, then "." for the further bytes it covers beyond its
// columns: one place a byte, as the Shift_JIS column keeps.
TEST(DumpFormat, Utf8Column)
{
    const DumpLayout layout = Layout(16, 512, DumpCharCode::Utf8);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString column;
    };
    const Case cases[] = {
        {"ASCII and controls", QByteArray("A~\x7F\t\r\n", 6), QStringLiteral("A~....")},
        {"three bytes, two columns", "\xE3\x81\x82z", QStringLiteral(u"あ.z")},
        {"three bytes, one column", "\xEF\xBD\xB1", QStringLiteral(u"ｱ..")},
        {"two bytes, one column", "caf\xC3\xA9", QStringLiteral(u"café.")},
        {"four bytes, two columns", "\xF0\x9F\x98\x80", QStringLiteral(u"\U0001F600..")},
        {"Hangul", "\xED\x95\x9C", QStringLiteral(u"한.")},
        {"a mark, a mark, a C1 control: dots", "e\xCC\x81\xEF\xBB\xBF\xC2\x85", QStringLiteral("e.......")},
        {"bytes of no sequence", "\x80\xC3(\xFF\xED\xA0\x80", QStringLiteral("..(....")},
        {"a sequence the line's end cuts", "ab\xE3\x81", QStringLiteral("ab..")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case covers the whole byte string as one line.
        EXPECT_EQ(DumpCharColumn(c.bytes, 0, c.bytes.size() - 1, layout), c.column);
    }

    // Split by a line's end: dots on both lines, the column still one place a byte.
    QByteArray data(15, 'x');
    data += "\xE3\x81\x82yz";
    const QStringList lines = Lines(DumpRecordText(data, 1, true, layout));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].mid(46), QString(15, u'x') + u'.');
    // The two bytes that carry over show as two dots, keeping one place per byte.
    EXPECT_EQ(lines[1].mid(46), QStringLiteral("..yz"));

    // In the dump file a character Shift_JIS lacks is "?" and its dots.
    QByteArray stored;
    const QByteArray text = "\xE3\x81\x82\xED\x95\x9C\xF0\x9F\x98\x80\xC3\xA9!";
    AppendDumpRecordBytes(stored, text, 1, true, layout);
    // In the stored file each source byte is still one byte. 한 shows as its glyph and one dot but
    // is stored as ? and two dots, and é as ? and one dot.
    EXPECT_TRUE(stored.endsWith("\x82\xA0.?..?...?.!")) << stored.toStdString();

    // Characters Shift_JIS holds are stored as the view shows them, on every line width.
    QByteArray japanese;
    // The repeated text with an invalid FF byte spans many records, so sequences fall across lines
    // and record boundaries.
    for (int k = 0; k < 60; ++k)
        japanese += QStringLiteral(u"日本語のﾃｷｽﾄ, ASCII\t\r\n").toUtf8() + "\xFF";
    const qint64 records = DumpRecordCount(japanese.size());
    for (int width : {16, 32}) {
        const DumpLayout l = Layout(width, 512, DumpCharCode::Utf8);
        QByteArray bytes;
        QString shown;
        for (qint64 r = 1; r <= records; ++r) {
            const QByteArray record = japanese.mid((r - 1) * 512, 512);
            // Only the final record is marked last, as a whole dump file would be written.
            AppendDumpRecordBytes(bytes, record, r, r == records, l);
            shown += DumpRecordText(record, r, r == records, l);
        }
        EXPECT_EQ(bytes, ToSjis(shown)) << width;
    }
}

TEST(DumpFormat, DumpFileBytesAreTheViewTextInShiftJis)
{
    // Every byte value, and pairs of every lead byte: the stored form must be what the code
    // page makes of the text the view shows.
    QByteArray data;
    // Every lead byte from 0x80 to 0xFF is followed by a range of trail bytes and a third varied
    // byte.
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0x3E; trail <= 0xFD; trail += 3) {
            data += char(lead);
            data += char(trail);
            data += char(trail ^ 0x55);
        }
    // Counting(256) adds every byte value once.
    data += Counting(256);
    const qint64 records = DumpRecordCount(data.size());
    for (const DumpCharCode code : {DumpCharCode::ShiftJis, DumpCharCode::Utf16}) {
        for (int width : {16, 32}) {
            const DumpLayout layout = Layout(width, 512, code);
            QByteArray stored;
            QString shown;
            for (qint64 r = 1; r <= records; ++r) {
                const QByteArray record = data.mid((r - 1) * 512, 512);
                AppendDumpRecordBytes(stored, record, r, r == records, layout);
                shown += DumpRecordText(record, r, r == records, layout);
            }
            // The check holds for both the Shift_JIS and the UTF-16 columns at both line widths.
            EXPECT_EQ(stored, ToSjis(shown)) << width << int(code);
        }
    }
}

TEST(DumpFormat, PageArithmetic)
{
    EXPECT_EQ(DumpRecordCount(1), 1);
    EXPECT_EQ(DumpRecordCount(512), 1);
    EXPECT_EQ(DumpRecordCount(513), 2);
    // 1537 bytes are 4 records (3*512 + 1), and 1024-byte pages hold two records each, so there
    // are 2 pages.
    EXPECT_EQ(DumpPageCount(1537, Layout(16, 1024)), 2);
    const RecordRange last = DumpPageRecords(2, 1537, Layout(16, 1024));
    EXPECT_EQ(last.first, 3);
    EXPECT_EQ(last.last, 4);
    // A page past the end gives an empty range, with first above last.
    const RecordRange beyond = DumpPageRecords(3, 1537, Layout(16, 1024));
    EXPECT_GT(beyond.first, beyond.last);
    // 1025 bytes are 3 records, so page 2 holds record 3 alone.
    const RecordRange lone = DumpPageRecords(2, 1025, Layout(16, 1024));
    EXPECT_EQ(lone.first, 3);
    EXPECT_EQ(lone.last, 3);
}

TEST(DumpFormat, ScrollMappingBeyond32767Pages)
{
    const qint64 P = 70000;
    // With more pages than 32767 the scroll maximum is capped. Below the cap the maximum is the
    // page count.
    EXPECT_EQ(ScrollMaximum(P), 32767);
    EXPECT_EQ(ScrollMaximum(100), 100);
    // The ends map exactly: value 32767 is the last page and 1 is the first.
    EXPECT_EQ(PageForScrollValue(32767, P), 70000);
    EXPECT_EQ(PageForScrollValue(1, P), 1);
    EXPECT_EQ(ScrollValueForPage(1, P), 1);
    EXPECT_EQ(ScrollValueForPage(70000, P), 32767);
    EXPECT_EQ(ScrollValueForPage(100, 200), 100);
    EXPECT_EQ(PageForScrollValue(57, 200), 57);
    // Interior pages map to a value in range, and mapping back may land on an earlier page but
    // never a later one.
    for (qint64 p : {2LL, 3LL, 35000LL, 69990LL}) {
        const int v = ScrollValueForPage(p, P);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 32767);
        EXPECT_LE(PageForScrollValue(v, P), p);
    }
}

TEST(DumpFormat, PageCommands)
{
    struct Case {
        PageCommand command;
        qint64 page;
        qint64 pages;
        PageMove expected;
    };
    // When a ten-page step is cut short at an end, the expected setScroll is false, while an exact
    // step sets it. A step that stays on the same page rebuilds nothing.
    const Case cases[] = {
        {PageCommand::Previous, 1, 10, {1, false, false}},
        {PageCommand::Previous, 5, 10, {4, true, true}},
        {PageCommand::Next, 10, 10, {10, false, false}},
        {PageCommand::Next, 9, 10, {10, true, true}},
        {PageCommand::Back10, 10, 50, {1, true, false}},
        {PageCommand::Back10, 11, 50, {1, true, true}},
        {PageCommand::Forward10, 69995, 70000, {70000, true, false}},
        {PageCommand::Forward10, 5, 70000, {15, true, true}},
        {PageCommand::Last, 3, 70000, {70000, true, true}},
    };
    for (const Case& c : cases) {
        const PageMove m = MovePage(c.command, c.page, c.pages);
        EXPECT_EQ(m.page, c.expected.page) << int(c.command) << ' ' << c.page;
        EXPECT_EQ(m.rebuild, c.expected.rebuild) << int(c.command) << ' ' << c.page;
        EXPECT_EQ(m.setScroll, c.expected.setScroll) << int(c.command) << ' ' << c.page;
    }
}

TEST(DumpFormat, EbcdikColumnUsesTheBinaryViewTable)
{
    DumpLayout layout = Layout(16, 512, DumpCharCode::Ebcdik);
    // The column reads bytes through the table given by pointer in the layout.
    layout.ebcdikTable = EbcdikTable(DisplayCode::EbcdikBinary).data();
    const QByteArray bytes = Bytes({0xC1, 0x81, 0x4B, 0x3C, 0x0A, 0x0D, 0x00, 0xF1});
    EXPECT_EQ(DumpCharColumn(bytes, 0, bytes.size() - 1, layout), QStringLiteral(u"Aｱ.....1"));
    QByteArray stored;
    AppendDumpRecordBytes(stored, bytes, 1, true, layout);
    // The stored bytes of an EBCDIK dump also equal ToSjis of the shown text.
    EXPECT_EQ(stored, ToSjis(DumpRecordText(bytes, 1, true, layout)));
}
