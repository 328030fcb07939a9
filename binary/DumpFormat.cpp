/*
 * Builds the text of the binary view and the bytes of the dump file from 512-byte records, and
 * does the view's page and scroll arithmetic. Each record splits into lines of 16 or 32 bytes.
 * AppendLineHead writes the offset and hexadecimal field, and one column writer adds the
 * characters as Shift_JIS, UTF-16LE, EBCDIK through a table, or UTF-8. DumpRecordText decodes the
 * lines for display, while AppendDumpRecordBytes writes them as Shift_JIS through the lazily built
 * RoundTrip and SjisOf caches, so the file holds the text the view shows.
 */
#include "binary/DumpFormat.h"

#include "core/CodePage.h"
#include "core/DisplayWidth.h"
#include "core/Numbers.h"
#include "core/TextForm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kolbran {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Lead bytes the dump pairs with a following trail byte in 0x40..0xFC; a lead outside these
// ranges, or one whose trail is out of range or past the line's end, is shown as a dot.
bool IsDumpLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA) || b == 0xFA || b == 0xFB;
}
// Bytes shown as one character each: printable ASCII and 0xA1..0xDF, the Shift_JIS single-byte
// katakana range; every other byte becomes a dot or starts a pair.
bool IsShownSingle(unsigned char b)
{
    return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

// What the system code page writes for a character column that it decoded: a decoded
// single byte or double-byte pair encoded back. Computed once through the code page, so
// that the dump file holds exactly the text the view shows, without converting every line.
struct PairBytes {
    // Count of valid bytes in `bytes`, capped at 7 by the constructor, so a longer encoding is cut
    // rather than written past the array.
    unsigned char size = 0;
    char bytes[7] = {};
};

// `single` maps each byte to its shown character or '.', and `pairs` holds every lead/trail pair
// of the dump's lead bytes. Entries for other leads stay size 0 and are never read, because the
// column walkers look up `pairs` only after IsDumpLeadByte and the trail range pass.
struct RoundTrip {
    std::array<char, 256> single{};
    std::vector<PairBytes> pairs;  // index (lead << 8) | trail, filled for dump lead bytes

    RoundTrip() : pairs(65536)
    {
        for (int b = 0; b < 256; ++b) {
            if (!IsShownSingle(uchar(b))) {
                single[b] = '.';
                continue;
            }
            const char c = char(b);
            const QByteArray back = ToSjis(FromSjis(QByteArrayView(&c, 1)));
            // A shown byte whose decode and re-encode does not give back exactly one byte is
            // written as '?', keeping one file byte for one source byte.
            single[b] = back.size() == 1 ? back[0] : '?';
        }
        for (int lead = 0x81; lead <= 0xFB; ++lead) {
            if (!IsDumpLeadByte(uchar(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                const QByteArray back = ToSjis(FromSjis(QByteArrayView(pair, 2)));
                PairBytes& entry = pairs[(lead << 8) | trail];
                // The re-encoded pair may differ from the source pair or have another length; the
                // column's width in the file follows the re-encoded size.
                entry.size = static_cast<unsigned char>(std::min<qsizetype>(back.size(), 7));
                std::memcpy(entry.bytes, back.constData(), entry.size);
            }
        }
    }
};

const RoundTrip& SjisRoundTrip()
{
    // A function-local static: built on the first call, then shared by every later caller.
    static const RoundTrip table;
    return table;
}

// The Shift_JIS walk of the character column: shown bytes, "." for the rest, double-byte
// characters kept whole unless the lead byte ends the line. `roundTrip` writes each shown
// character as the code page would after decoding it.
void AppendShiftJisColumn(QByteArray& out, const unsigned char* p, qsizetype n, bool roundTrip)
{
    // With `roundTrip` false the source bytes are copied unchanged for a later FromSjis; with true
    // the cached re-encoded bytes are written instead.
    const RoundTrip* rt = roundTrip ? &SjisRoundTrip() : nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        // A valid pair consumes two bytes (the ++i below). A lead on the line's last byte, where i
        // + 1 == n, falls to the dot branch, so a line never ends halfway into a character.
        if (IsShownSingle(b)) {
            out += rt ? rt->single[b] : char(b);
        } else if (i + 1 < n && IsDumpLeadByte(b) && p[i + 1] >= 0x40 && p[i + 1] <= 0xFC) {
            if (rt) {
                const PairBytes& pair = rt->pairs[(b << 8) | p[i + 1]];
                out.append(pair.bytes, pair.size);
            } else {
                out += char(b);
                out += char(p[i + 1]);
            }
            ++i;
        } else {
            out += '.';
        }
    }
}

// Copies bytes first..last for decoding as UTF-16LE. CR and LF at any position become '.', and a
// zero byte at an even offset from the record start becomes 0x2E, so the unit 00 00 decodes as '.'
// (2E 00). Parity uses first + i, so a slice starting at an odd offset still tests the record's
// even bytes.
QByteArray Utf16ColumnBytes(QByteArrayView record, qsizetype first, qsizetype last)
{
    QByteArray bytes = record.sliced(first, last - first + 1).toByteArray();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == 0x0D || c == 0x0A || (c == 0 && (first + i) % 2 == 0))
            bytes[i] = 0x2E;
    }
    return bytes;
}

// The cells of the UTF-8 column of n bytes: f(u, len, columns) for a character u shown over
// `len` bytes that takes `columns` columns, the rest of its bytes dots; u = 0 for `len`
// bytes shown as dots.
template <typename F>
void ForEachUtf8Cell(const unsigned char* p, qsizetype n, F&& f)
{
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        // ASCII is one cell; a control byte or DEL is passed as u = 0, so it shows as a dot.
        if (b < 0x80) {
            f(b >= 0x20 && b <= 0x7E ? char32_t(b) : 0, 1, 1);
            ++i;
            continue;
        }
        // A zero length means the byte starts no complete sequence in the remaining n - i bytes;
        // that byte alone becomes a dot and the walk goes on at the next byte.
        const int len = Utf8CharLength(QByteArrayView(p + i, n - i));
        if (len == 0) {
            f(0, 1, 0);
            ++i;
            continue;
        }
        // Example for E3 81 82: len is 3, u starts as 0xE3 & 0x0F = 3, then (3 << 6) | 1 = 0xC1,
        // then (0xC1 << 6) | 2 = 0x3042, and f gets (0x3042, 3, columns).
        char32_t u = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < len; ++k)
            u = (u << 6) | (p[i + k] & 0x3F);
        const int columns = CharColumns(u);
        const QChar::Category category = QChar::category(u);
        // Nothing to show for a control, a separator of lines or a zero-width character.
        if (columns == 0 || category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            f(0, len, 0);
        else
            f(u, len, columns);
        i += len;
    }
}

// Adds the character as one or two UTF-16 units, then len - columns dots: a 3-byte character
// taking 2 columns gets one dot, and for u = 0 every byte is a dot.
void AppendUtf8Column(QString& out, const unsigned char* p, qsizetype n)
{
    ForEachUtf8Cell(p, n, [&out](char32_t u, int len, int columns) {
        if (u == 0) {
            columns = 0;
        } else if (u >= 0x10000) {
            out += QChar(QChar::highSurrogate(u));
            out += QChar(QChar::lowSurrogate(u));
        } else {
            out += QChar(char16_t(u));
        }
        for (int k = columns; k < len; ++k)
            out += u'.';
    });
}

// The Shift_JIS bytes of a character of the BMP, found once each: size 0 not yet known,
// 3 for a character Shift_JIS lacks.
struct SjisOf {
    unsigned char size = 0;
    char bytes[2] = {};
};

// Caches Shift_JIS bytes per UTF-16 unit in a static table of 65,536 entries, filled lazily: the
// first lookup of a unit converts it and later ones return the stored entry. A missing character,
// an empty result and a result longer than two bytes are all stored as size 3.
const SjisOf& SjisBytesOf(char16_t c)
{
    static std::vector<SjisOf> known(65536);
    SjisOf& entry = known[c];
    if (entry.size == 0) {
        qsizetype missing = 0;
        const QByteArray b = ToSjis(QStringView(&c, 1), &missing);
        if (missing > 0 || b.isEmpty() || b.size() > 2) {
            entry.size = 3;
        } else {
            entry.size = static_cast<unsigned char>(b.size());
            std::memcpy(entry.bytes, b.constData(), size_t(b.size()));
        }
    }
    return entry;
}

// The column as the dump file stores it: Shift_JIS, a character it lacks "?" and a dot for
// each further byte, so that the file's column keeps one place a byte too.
void AppendUtf8ColumnBytes(QByteArray& out, const unsigned char* p, qsizetype n)
{
    // Here the cells follow the Shift_JIS byte count, not the display columns: E3 81 82 becomes
    // its two Shift_JIS bytes plus one dot, and a missing character becomes '?' plus len - 1 dots,
    // so each line's column holds exactly `count` bytes.
    ForEachUtf8Cell(p, n, [&out](char32_t u, int len, int columns) {
        if (u == 0) {
            columns = 0;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // Characters above the BMP have no cache entry and are treated as missing.
            const SjisOf& s = u < 0x10000 ? SjisBytesOf(char16_t(u)) : SjisOf{3, {}};
            if (s.size == 3) {
                out += '?';
                columns = 1;
            } else {
                out.append(s.bytes, s.size);
                columns = s.size;
            }
        }
        for (int k = columns; k < len; ++k)
            out += '.';
    });
}

// Without a table every byte is a dot; with one each byte maps to one character, so the column is
// n bytes either way.
void AppendEbcdikColumn(QByteArray& out, const unsigned char* p, qsizetype n,
                        const DumpLayout& layout)
{
    for (qsizetype i = 0; i < n; ++i)
        out += layout.ebcdikTable ? char(layout.ebcdikTable[p[i]]) : '.';
}

// Offset and hexadecimal field of one line, padded on the file's last line so that the
// character column starts where it does on full lines.
void AppendLineHead(QByteArray& out, int64_t offset, const unsigned char* p, qsizetype count,
                    bool fileEndsHere, const DumpLayout& layout)
{
    // At most 16 digits plus a space, which fit the 24-byte buffer.
    char head[24];
    // The offset has at least 8 digits and grows one digit per further nibble: 0xFFFFFFFF takes 8,
    // 0x100000000 takes 9.
    int digits = 8;
    while (digits < 16 && (uint64_t(offset) >> (4 * digits)) != 0)
        ++digits;
    for (int d = 0; d < digits; ++d)
        head[d] = kHexDigits[(uint64_t(offset) >> (4 * (digits - 1 - d))) & 0xF];
    head[digits] = ' ';
    out.append(head, digits + 1);

    // Each group of four bytes is 8 digits plus a space (9), plus one extra space per 16-byte
    // block: 16 bytes per line give 9 * 4 + 1 = 37, 32 bytes give 9 * 8 + 2 = 74.
    const qsizetype width = 9 * layout.GroupsPerLine() + layout.bytesPerLine / 16;
    const qsizetype start = out.size();
    char* w = nullptr;
    // The field is sized first and written through a raw pointer; the loop writes at most `width`
    // characters.
    out.resize(start + width);
    w = out.data() + start;
    for (qsizetype j = 0; j < count; ++j) {
        *w++ = kHexDigits[p[j] >> 4];
        *w++ = kHexDigits[p[j] & 0xF];
        // After the file's last byte no separator follows; the fill below pads the field with
        // spaces to the full width, so a short last line's column starts where full lines' columns
        // do.
        if (fileEndsHere && j == count - 1)
            break;
        if (j % 4 == 3)
            *w++ = ' ';
        if (j % 16 == 15)
            *w++ = ' ';
    }
    std::fill(w, out.data() + start + width, ' ');
}

// The record's lines; the character column in `code` bytes (Shift_JIS or the modified
// UTF-16 bytes are handled by the callers).
template <typename ColumnFn>
void ForEachLine(QByteArrayView record, bool lastRecord, const DumpLayout& layout,
                 ColumnFn&& column)
{
    const qsizetype n = record.size();
    // Any value other than 32 is treated as 16.
    const qsizetype L = layout.bytesPerLine == 32 ? 32 : 16;
    for (qsizetype s = 0; s < n; s += L) {
        const qsizetype count = std::min(L, n - s);
        // Only the last line of the file's last record counts as the end, which drops its line
        // break.
        const bool fileEndsHere = lastRecord && s + count == n;
        column(s, count, fileEndsHere);
    }
}

}  // namespace

QString HexByte(unsigned char byte)
{
    const char digits[2] = {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    return QString::fromLatin1(digits, 2);
}

QString DumpCharColumn(QByteArrayView record, qsizetype first, qsizetype last,
                       const DumpLayout& layout)
{
    // An empty or reversed range gives an empty column.
    if (last < first)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(record.data()) + first;
    const qsizetype n = last - first + 1;
    QByteArray bytes;
    switch (layout.code) {
    case DumpCharCode::Utf16:
        // UTF-16 slices from the whole record so the even-offset test keeps the record's parity.
        return FromUtf16Le(Utf16ColumnBytes(record, first, last));
    case DumpCharCode::Utf8: {
        QString column;
        AppendUtf8Column(column, p, n);
        return column;
    }
    case DumpCharCode::Ebcdik:
        AppendEbcdikColumn(bytes, p, n, layout);
        return FromSjis(bytes);
    case DumpCharCode::ShiftJis:
        break;
    }
    // Shift_JIS bytes are copied unchanged and decoded here.
    AppendShiftJisColumn(bytes, p, n, false);
    return FromSjis(bytes);
}

namespace {

QString Utf8RecordText(QByteArrayView record, int64_t recordNumber, bool lastRecord,
                       const DumpLayout& layout)
{
    const auto* p = reinterpret_cast<const unsigned char*>(record.data());
    // Record 1 starts at offset 0, record 2 at 512, and so on; each line adds its start s within
    // the record.
    const int64_t base = int64_t(kDumpRecordSize) * (recordNumber - 1);
    QString text;
    ForEachLine(record, lastRecord, layout, [&](qsizetype s, qsizetype count, bool end) {
        QByteArray head;
        AppendLineHead(head, base + s, p + s, count, end, layout);
        text += QString::fromLatin1(head);
        // Each line's column is built on its own, so a sequence the line end cuts is shown as
        // dots.
        AppendUtf8Column(text, p + s, count);
        if (!end)
            text += QStringLiteral("\r\n");
    });
    return text;
}

}  // namespace

QString DumpRecordText(QByteArrayView record, int64_t recordNumber, bool lastRecord,
                       const DumpLayout& layout)
{
    const auto* p = reinterpret_cast<const unsigned char*>(record.data());
    const int64_t base = int64_t(kDumpRecordSize) * (recordNumber - 1);
    if (layout.code == DumpCharCode::Utf8)
        return Utf8RecordText(record, recordNumber, lastRecord, layout);
    if (layout.code == DumpCharCode::Utf16) {
        QString text;
        ForEachLine(record, lastRecord, layout, [&](qsizetype s, qsizetype count, bool end) {
            QByteArray head;
            AppendLineHead(head, base + s, p + s, count, end, layout);
            text += QString::fromLatin1(head);
            // Each line's UTF-16 column is decoded from its own slice.
            text += FromUtf16Le(Utf16ColumnBytes(record, s, s + count - 1));
            if (!end)
                text += QStringLiteral("\r\n");
        });
        return text;
    }
    // Single-byte and Shift_JIS columns never end inside a character, so the record
    // decodes in one piece.
    QByteArray bytes;
    // Heads and columns are gathered as bytes and decoded once with FromSjis at the end.
    ForEachLine(record, lastRecord, layout, [&](qsizetype s, qsizetype count, bool end) {
        AppendLineHead(bytes, base + s, p + s, count, end, layout);
        if (layout.code == DumpCharCode::Ebcdik)
            AppendEbcdikColumn(bytes, p + s, count, layout);
        else
            AppendShiftJisColumn(bytes, p + s, count, false);
        if (!end)
            bytes += "\r\n";
    });
    return FromSjis(bytes);
}

void AppendDumpRecordBytes(QByteArray& out, QByteArrayView record, int64_t recordNumber,
                           bool lastRecord, const DumpLayout& layout)
{
    // UTF-16 builds the shown text and encodes it to Shift_JIS as a whole.
    if (layout.code == DumpCharCode::Utf16) {
        out += ToSjis(DumpRecordText(record, recordNumber, lastRecord, layout));
        return;
    }
    if (layout.code == DumpCharCode::Utf8) {
        const auto* p = reinterpret_cast<const unsigned char*>(record.data());
        const int64_t base = int64_t(kDumpRecordSize) * (recordNumber - 1);
        ForEachLine(record, lastRecord, layout, [&](qsizetype s, qsizetype count, bool end) {
            AppendLineHead(out, base + s, p + s, count, end, layout);
            AppendUtf8ColumnBytes(out, p + s, count);
            if (!end)
                out += "\r\n";
        });
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(record.data());
    const int64_t base = int64_t(kDumpRecordSize) * (recordNumber - 1);
    // The Shift_JIS and EBCDIK path writes head and column in place, with the same layout as
    // AppendLineHead: an offset of 8 to 16 digits, a field of `width`, the column, CRLF.
    const RoundTrip& rt = SjisRoundTrip();
    const qsizetype L = layout.bytesPerLine == 32 ? 32 : 16;
    const qsizetype width = 9 * layout.GroupsPerLine() + L / 16;
    const qsizetype n = record.size();
    // Room for the longest text, written in place and cut to size at the end.
    const qsizetype lines = (n + L - 1) / L;
    const qsizetype start = out.size();
    out.resize(start + lines * (17 + width + 2) + n * 7);
    char* w = out.data() + start;
    for (qsizetype s = 0; s < n; s += L) {
        const qsizetype count = std::min(L, n - s);
        const bool end = lastRecord && s + count == n;
        const unsigned char* q = p + s;
        const uint64_t offset = uint64_t(base + s);
        int digits = 8;
        while (digits < 16 && (offset >> (4 * digits)) != 0)
            ++digits;
        for (int d = 0; d < digits; ++d)
            *w++ = kHexDigits[(offset >> (4 * (digits - 1 - d))) & 0xF];
        *w++ = ' ';
        char* const field = w;
        for (qsizetype j = 0; j < count; ++j) {
            *w++ = kHexDigits[q[j] >> 4];
            *w++ = kHexDigits[q[j] & 0xF];
            if (end && j == count - 1)
                break;
            if (j % 4 == 3)
                *w++ = ' ';
            if (j % 16 == 15)
                *w++ = ' ';
        }
        while (w < field + width)
            *w++ = ' ';
        // EBCDIK bytes go through the table, then through `single`, so a mapped byte that is not a
        // shown single byte becomes '.'.
        if (layout.code == DumpCharCode::Ebcdik) {
            for (qsizetype i = 0; i < count; ++i)
                *w++ = layout.ebcdikTable ? rt.single[layout.ebcdikTable[q[i]]] : '.';
        } else {
            for (qsizetype i = 0; i < count; ++i) {
                const unsigned char b = q[i];
                // The same walk as AppendShiftJisColumn with the round trip on, writing through
                // the pointer.
                if (IsShownSingle(b)) {
                    *w++ = rt.single[b];
                } else if (i + 1 < count && IsDumpLeadByte(b) && q[i + 1] >= 0x40 && q[i + 1] <= 0xFC) {
                    const PairBytes& pair = rt.pairs[(b << 8) | q[i + 1]];
                    std::memcpy(w, pair.bytes, pair.size);
                    w += pair.size;
                    ++i;
                } else {
                    *w++ = '.';
                }
            }
        }
        if (!end) {
            *w++ = '\r';
            *w++ = '\n';
        }
    }
    // Cuts the reserve down to what was written.
    out.resize(w - out.constData());
}

int64_t DumpRecordCount(int64_t fileSize)
{
    // Rounds up: 1 byte gives 1 record, 512 gives 1, 1025 gives 3; zero or negative sizes give
    // none.
    return fileSize <= 0 ? 0 : (fileSize + kDumpRecordSize - 1) / kDumpRecordSize;
}

int64_t DumpPageCount(int64_t fileSize, const DumpLayout& layout)
{
    const int64_t r = DumpRecordCount(fileSize);
    // Two records per page round up: 3 records give 2 pages, the second holding record 3 only.
    return layout.RecordsPerPage() == 2 ? (r + 1) / 2 : r;
}

RecordRange DumpPageRecords(int64_t page, int64_t fileSize, const DumpLayout& layout)
{
    const int64_t r = DumpRecordCount(fileSize);
    const int per = layout.RecordsPerPage();
    // Example with 2 per page and 3 records: page 2 gives first = 3, last = min(3, 4) = 3; page 3
    // gives first = 5 > 3, so the default range with last < first.
    const int64_t first = per * (page - 1) + 1;
    if (page < 1 || first > r)
        return {};
    return {first, std::min(r, first + per - 1)};
}

int ScrollMaximum(int64_t pageCount)
{
    // At least 1 even for an empty file, so the bar always has a valid range.
    return int(std::clamp<int64_t>(pageCount, 1, kScrollLimit));
}

int ScrollValueForPage(int64_t page, int64_t pageCount)
{
    if (pageCount <= kScrollLimit)
        return int(std::max<int64_t>(page, 1));
    // Above the limit pages map proportionally: with 65,534 pages, page 3 gives floor(0.5 * 2) + 1
    // = 2 and page 65,534 gives floor(32766.5) + 1 = 32,767.
    return int(IntFloor(double(kScrollLimit) / double(pageCount) * double(page - 1)) + 1);
}

int64_t PageForScrollValue(int value, int64_t pageCount)
{
    // At or below the limit the scroll value is the page number.
    if (pageCount <= kScrollLimit)
        return value;
    // The top value gives the last page directly; the formula would give floor(2 * 32766) + 1 =
    // 65,533 for it with 65,534 pages.
    if (value >= kScrollLimit)
        return pageCount;
    // With 65,534 pages, value 2 gives floor(2 * 1) + 1 = 3, the page that ScrollValueForPage maps
    // to 2.
    return IntFloor(double(pageCount) / double(kScrollLimit) * double(value - 1)) + 1;
}

PageMove MovePage(PageCommand command, int64_t page, int64_t pageCount)
{
    // `rebuild` false means nothing changes; `setScroll` false on a clamped 10-page move shows the
    // clamped page without moving the bar.
    switch (command) {
    case PageCommand::Previous:
        if (page <= 1)
            return {1, false, false};
        return {page - 1, true, true};
    case PageCommand::Next:
        // Next past the last page does nothing, while Forward10 clamps to the last page.
        if (page + 1 > pageCount)
            return {page, false, false};
        return {page + 1, true, true};
    case PageCommand::Back10:
        if (page - 10 < 1)
            return {1, true, false};
        return {page - 10, true, true};
    case PageCommand::Forward10:
        if (page + 10 > pageCount)
            return {pageCount, true, false};
        return {page + 10, true, true};
    case PageCommand::Last:
        return {pageCount, true, true};
    }
    return {page, false, false};
}

}  // namespace kolbran
