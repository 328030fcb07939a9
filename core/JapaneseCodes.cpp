/*
 * Converts one line of Japanese text from EUC-JP, ISO-2022-JP or EBCDIK into Shift_JIS bytes, or
 * checks Shift_JIS and turns bytes it cannot show into "?". ConvertWindow picks the converter from
 * the display code. The EUC-JP converter runs on per-byte tables that are built at compile time.
 * The ISO-2022-JP, EBCDIK and checking converters walk the bytes while holding a small state: the
 * shift mode, whether a double-byte section is open, or a pending lead or CR. EBCDIK single bytes
 * go through one of two 256-entry tables; the binary-view table is derived once from the display
 * table.
 */
#include "core/JapaneseCodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kolbran {

namespace {

// Display table, row = high digit, column = low digit.
constexpr EbcdikTableType kEbcdikDisplay{
    0x20, 0x20, 0x20, 0x7C, 0x2D, 0x2B, 0x2D, 0x2B, 0x20, 0x20, 0x0A, 0x20, 0x20, 0x0D, 0x20, 0x20,  // 0_
    0x20, 0x20, 0x20, 0x20, 0x7C, 0x7C, 0x2D, 0x2B, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 1_
    0x20, 0x20, 0x20, 0x20, 0x20, 0x2D, 0x2D, 0x2B, 0x2B, 0x20, 0x20, 0x20, 0x3F, 0x3F, 0x3F, 0x3F,  // 2_
    0x3F, 0x3F, 0x3F, 0x3F, 0x20, 0x2D, 0x7C, 0x2B, 0x2B, 0x20, 0x20, 0x20, 0x3F, 0x3F, 0x3F, 0x3F,  // 3_
    0x20, 0xA1, 0x20, 0x20, 0x20, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0x5B, 0x2E, 0x3C, 0x28, 0x2B, 0x21,  // 4_
    0x26, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0x20, 0xB0, 0x61, 0x5D, 0x5C, 0x2A, 0x29, 0x3B, 0x5E,  // 5_
    0x2D, 0x2F, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x7C, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,  // 6_
    0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x20, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,  // 7_
    0x73, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0x74, 0xBB, 0xBC, 0xBD, 0xBE,  // 8_
    0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x75, 0x76, 0xCA, 0xCB, 0xCC,  // 9_
    0x77, 0x7E, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0x78, 0xD6, 0xD7, 0xD8, 0xD9,  // A_
    0x79, 0x7A, 0x20, 0x20, 0x3F, 0x3F, 0x3F, 0x3F, 0x20, 0x20, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,  // B_
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x20, 0x20, 0x3F, 0x3F, 0x3F, 0x3F,  // C_
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x20, 0x20, 0x3F, 0x3F, 0x3F, 0x3F,  // D_
    0x24, 0x20, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x20, 0x20, 0x3F, 0x3F, 0x3F, 0x3F,  // E_
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x20, 0x20, 0x3F, 0x3F, 0x3F, 0x3F,  // F_
};

// Every "?" (0x3F) becomes "." (0x2E), and then the listed low bytes are forced to "." whatever
// the display table held, e.g. 0x0A and 0x0D, which the display table keeps as LF and CR.
EbcdikTableType MakeBinaryViewTable()
{
    EbcdikTableType t = kEbcdikDisplay;
    for (uint8_t& b : t)
        if (b == 0x3F)
            b = 0x2E;
    for (int i : {0x00, 0x01, 0x02, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11})
        t[size_t(i)] = 0x2E;
    return t;
}

// The byte is read as 0..255, so comparisons with values such as 0xA1 hold even where char is
// signed.
inline uint8_t At(QByteArrayView bytes, qsizetype i)
{
    return static_cast<uint8_t>(bytes[i]);
}

// Only the low 8 bits of b are written.
void AppendByte(QByteArray& out, int b)
{
    out.append(char(uint8_t(b)));
}

// The EUC-JP rule for a two-byte character: lead byte `lead` (A1..FE) and trail `t`.
void AppendEucPair(QByteArray& out, int lead, int t)
{
    // r is the row, 1..94 for a lead A1..FE, and two rows share one Shift_JIS lead: rows 1..62
    // from 0x81, the rest from 0xE0. Lead B0 (row 16) gives 0x88, lead A1 (row 1) gives 0x81.
    const int r = lead - 0xA0;
    AppendByte(out, (r + 1) / 2 + (r <= 62 ? 0x80 : 0xC0));
    int trail;
    // Odd rows take the low half of the trail range, e.g. A1 A1 → 81 40 (A1 − 61); even rows the
    // high half, e.g. B0 A1 → 88 9F (A1 − 02). Odd-row trails from E0 subtract 0x60, so DF → 7E
    // but E0 → 80, skipping 7F.
    if (r % 2 == 1)
        trail = t - (t < 0xE0 ? 0x61 : 0x60);
    else
        trail = t - 0x02;
    // A trail below the amount subtracted is written as the absolute difference, as the trail
    // table in EucTables does.
    AppendByte(out, std::abs(trail));
}

// For input that ends right after a lead inside a double-byte section: only the lead's Shift_JIS
// byte is written, by the same formula as AppendEucPair.
void AppendEucLeadAlone(QByteArray& out, int lead)
{
    const int r = lead - 0xA0;
    AppendByte(out, (r + 1) / 2 + (r <= 62 ? 0x80 : 0xC0));
}

// The explicit length makes the array hold exactly the two bytes CR and LF.
const QByteArray kCrLf("\r\n", 2);

}  // namespace

// A linear search over the five menu codes; 4, the binary-view table, gives false.
bool IsDisplayCode(int code)
{
    return std::find(kDisplayCodes.begin(), kDisplayCodes.end(), code) != kDisplayCodes.end();
}

QString DisplayCodeCaption(int code)
{
    switch (code) {
    case 0: return QStringLiteral(u"標準(&0)");
    case 1: return QStringLiteral(u"日本語１(&1)");
    case 2: return QStringLiteral(u"日本語２(&2)");
    case 3: return QStringLiteral(u"EBCDIKｺｰﾄﾞ(&3)");
    case 9: return QStringLiteral(u"不正ﾃﾞｰﾀ補正(&9)");
    default: return QString();
    }
}

// Code 0 is named only for a UTF-16 document.
QString DisplayCodeName(int code, bool isUtf16)
{
    switch (code) {
    case 0: return isUtf16 ? QStringLiteral("Unicode") : QString();
    case 1: return QStringLiteral(u"日本語１");
    case 2: return QStringLiteral(u"日本語２");
    case 3: return QStringLiteral(u"EBCDIKｺｰﾄﾞ");
    case 9: return QStringLiteral(u"不正ﾃﾞｰﾀ補正");
    default: return QString();
    }
}

// The binary table is built on the first call and reused; any variant but EbcdikBinary, unknown
// values included, gets the display table.
const EbcdikTableType& EbcdikTable(int variant)
{
    static const EbcdikTableType binaryView = MakeBinaryViewTable();
    return variant == DisplayCode::EbcdikBinary ? binaryView : kEbcdikDisplay;
}

namespace {

// The EUC-JP rule as tables, so that a character costs no branch: the first byte written
// for a byte (itself, or the Shift_JIS lead for a lead A1..FE), the trail for an odd or
// even row ([(lead & 1) << 8 | trail]), and the bytes a character takes and gives.
struct EucTables {
    // For leads A1..FE this holds the Shift_JIS lead, computed as in AppendEucPair; every other
    // byte maps to itself.
    uint8_t first[256] = {};
    // The row's parity equals the lead's low bit, because A0 is even; so (lead & 1) picks the
    // odd-row half at 0x100.
    uint8_t trail[512] = {};
    // For 0x8E, inLength is 2 and outLength is 1: the prefix is dropped and its second byte is
    // copied.
    uint8_t inLength[256] = {};
    uint8_t outLength[256] = {};
    // Constexpr, so kEuc is filled at compile time and needs no run-time initialisation.
    constexpr EucTables()
    {
        for (int b = 0; b < 256; ++b) {
            first[b] = uint8_t(b);
            inLength[b] = 1;
            outLength[b] = 1;
        }
        for (int b = 0xA1; b <= 0xFE; ++b) {
            const int r = b - 0xA0;
            first[b] = uint8_t((r + 1) / 2 + (r <= 62 ? 0x80 : 0xC0));
            inLength[b] = 2;
            outLength[b] = 2;
        }
        inLength[0x8E] = 2;  // a half-width katakana: its second byte alone
        for (int t = 0; t < 256; ++t) {
            const int odd = t - (t < 0xE0 ? 0x61 : 0x60);
            const int even = t - 0x02;
            trail[0x100 | t] = uint8_t(odd < 0 ? -odd : odd);
            trail[t] = uint8_t(even < 0 ? -even : even);
        }
    }
};
constexpr EucTables kEuc;

}  // namespace

char* ConvertEucJpTo(QByteArrayView bytes, char* out)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    char* w = out;
    qsizetype i = 0;
    // Two bytes are written each time and the pointer moves by what the character gives:
    // the output never runs ahead of the input, so the second byte stays inside the room.
    while (i + 1 < n) {
        const uint8_t b = p[i];
        const uint8_t t = p[i + 1];
        // A CR ends the conversion with CR LF. Nothing after the CR is read, so CR and CR LF both
        // end the result as CR LF.
        if (b == 0x0D) {
            *w++ = '\r';
            *w++ = '\n';
            return w;
        }
        // B0 A1 writes first[B0] = 88 and trail[A1] = 9F and keeps both. 41 42 writes 41 and then
        // trail[0x142], but w moves by 1, so the next step overwrites that second byte.
        w[0] = char(b == 0x8E ? t : kEuc.first[b]);
        w[1] = char(kEuc.trail[((b & 1) << 8) | t]);
        w += kEuc.outLength[b];
        i += kEuc.inLength[b];
    }
    if (i < n) {
        // The last byte: a lead without its trail gives the lead, a lone 8E nothing.
        const uint8_t b = p[i];
        if (b == 0x0D) {
            *w++ = '\r';
            *w++ = '\n';
        } else if (b != 0x8E) {
            *w++ = char(kEuc.first[b]);
        }
    }
    return w;
}

QByteArray ConvertEucJp(QByteArrayView bytes)
{
    // Never longer than the input plus the CR LF: written through a pointer, cut at the end.
    QByteArray out(bytes.size() + 2, Qt::Uninitialized);
    // Truncating at the returned end leaves no uninitialised bytes in the result.
    out.truncate(ConvertEucJpTo(bytes, out.data()) - out.constData());
    return out;
}

QByteArray ConvertIso2022Jp(QByteArrayView bytes)
{
    // Single copies bytes; Double turns JIS pairs into Shift_JIS pairs; Katakana lifts 21..5F by
    // 0x80 into A1..DF.
    enum class Mode { Single, Double, Katakana };
    Mode mode = Mode::Single;
    QByteArray out;
    out.reserve(bytes.size() + 2);
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const int b = At(bytes, i);
        // An LF is kept and CR LF follows it, so the result ends LF CR LF; a CR is replaced by CR
        // LF.
        if (b == 0x0A) {
            AppendByte(out, b);
            return out + kCrLf;
        }
        if (b == 0x0D)
            return out + kCrLf;
        if (b == 0x1B) {
            // Three bytes, no output; an unknown sequence leaves the mode as it is.
            const int b1 = i + 1 < n ? At(bytes, i + 1) : -1;
            const int b2 = i + 2 < n ? At(bytes, i + 2) : -1;
            if (b1 == 0x24 && (b2 == 0x40 || b2 == 0x42))
                mode = Mode::Double;
            else if (b1 == 0x28 && (b2 == 0x42 || b2 == 0x4A))
                mode = Mode::Single;
            else if (b1 == 0x28 && b2 == 0x49)
                mode = Mode::Katakana;
            // Skips the escape and the two bytes after it. Near the end, i stops at n − 1, so the
            // loop's ++i ends the loop.
            i = std::min(i + 2, n - 1);
            continue;
        }
        switch (mode) {
        case Mode::Single:
            AppendByte(out, b);
            break;
        case Mode::Katakana:
            AppendByte(out, b >= 0x21 && b <= 0x5F ? b + 0x80 : b);
            break;
        case Mode::Double: {
            const int c2 = i + 1 < n ? At(bytes, i + 1) : -1;
            if (b >= 0x21 && b <= 0x7E && c2 >= 0x21 && c2 <= 0x7E) {
                // JIS 30 21 gives lead 31/2 + 70 = 88; 30 is even, so the trail is 21 + 7E = 9F,
                // making 88 9F. JIS 21 21 gives 81 40. First bytes above 5E add B0 instead, so 5F
                // starts at E0.
                AppendByte(out, (b + 1) / 2 + (b <= 0x5E ? 0x70 : 0xB0));
                if (b % 2 == 1)
                    AppendByte(out, c2 + (c2 < 0x60 ? 0x1F : 0x20));
                else
                    AppendByte(out, c2 + 0x7E);
                ++i;
            } else {
                // A byte that forms no valid pair, including the last byte of the input, is
                // copied, and the mode stays Double.
                AppendByte(out, b);
            }
            break;
        }
        }
    }
    return out;
}

QByteArray ConvertEbcdik(QByteArrayView bytes, const EbcdikTableType& table)
{
    // Set between the marks 0A 42 and 0A 41; neither mark produces output.
    bool doubleByte = false;
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const int b = At(bytes, i);
        // An 0A not followed by 42 or 41 is an ordinary byte and goes through the table.
        if (b == 0x0A && i + 1 < n && (At(bytes, i + 1) == 0x42 || At(bytes, i + 1) == 0x41)) {
            doubleByte = At(bytes, i + 1) == 0x42;
            ++i;
            continue;
        }
        // Inside a section only A1..FE are read as pairs; other bytes there still go through the
        // table.
        if (doubleByte && b >= 0xA1 && b <= 0xFE) {
            if (i + 1 < n)
                AppendEucPair(out, b, At(bytes, ++i));
            else
                AppendEucLeadAlone(out, b);
        } else {
            AppendByte(out, table[size_t(b)]);
        }
    }
    return out;
}

QByteArray CorrectSjis(QByteArrayView bytes)
{
    enum class State { Normal, AfterLead, AfterCr };
    State state = State::Normal;
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int b = At(bytes, i);
        switch (state) {
        case State::Normal:
            // Printable ASCII, A0..DF, LF and TAB pass through unchanged.
            if ((b >= 0x20 && b <= 0x7E) || (b >= 0xA0 && b <= 0xDF) || b == 0x0A || b == 0x09) {
                AppendByte(out, b);
            } else if (b == 0xED || b == 0xEE || (b >= 0xFA && b <= 0xFC)) {
                // The NEC-selected and IBM extensions (髙, 﨑) are characters only with a trail.
                const int t = i + 1 < bytes.size() ? At(bytes, i + 1) : -1;
                // When the trail is missing or out of range, only the lead becomes "?", and the
                // next byte is judged on its own.
                if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) {
                    AppendByte(out, b);
                    AppendByte(out, t);
                    ++i;
                } else {
                    AppendByte(out, '?');
                }
            } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA)) {
                AppendByte(out, b);
                state = State::AfterLead;
            } else if (b == 0x0D) {
                AppendByte(out, b);
                state = State::AfterCr;
            } else {
                // Reached by 7F, 80, FD..FF, leads EB, EC and EF..F9, and control bytes other than
                // TAB, LF and CR.
                AppendByte(out, '?');
            }
            break;
        case State::AfterLead:
            AppendByte(out, b >= 0x40 && b <= 0xFC ? b : '?');
            state = State::Normal;
            break;
        case State::AfterCr:
            // The byte after a CR is kept as it is, whatever it is.
            AppendByte(out, b);
            state = State::Normal;
            break;
        }
    }
    return out;
}

// Code 4 is not a window code; like 0 and unknown codes, it returns the bytes unchanged.
QByteArray ConvertWindow(int code, QByteArrayView bytes)
{
    switch (code) {
    case DisplayCode::EucJp: return ConvertEucJp(bytes);
    case DisplayCode::Iso2022Jp: return ConvertIso2022Jp(bytes);
    case DisplayCode::Ebcdik: return ConvertEbcdik(bytes, EbcdikTable(DisplayCode::Ebcdik));
    case DisplayCode::Corrected: return CorrectSjis(bytes);
    default: return bytes.toByteArray();
    }
}

}  // namespace kolbran
