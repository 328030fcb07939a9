#include "core/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kolbran {

namespace {
QStringEncoder& Encoder()
{
    thread_local QStringEncoder encoder("windows-31j");
    encoder.resetState();
    return encoder;
}
QStringDecoder& Decoder()
{
    thread_local QStringDecoder decoder("windows-31j");
    decoder.resetState();
    return decoder;
}
bool IsAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// The characters the converter lacks that Shift_JIS writes with their full-width twin's bytes.
constexpr char16_t kTwins[][2] = {{0x301C, 0xFF5E}, {0x2212, 0xFF0D}, {0x2016, 0x2225},
                                  {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}};

char16_t Twin(char16_t u)
{
    for (const auto& t : kTwins)
        if (t[0] == u)
            return t[1];
    return 0;
}

// The converter writes FC FC for a character it cannot map; FC FC is no character of the
// code page, so on a character boundary it is always such a substitute.
QByteArray MarkUnmappable(QByteArray bytes, qsizetype* unmappable)
{
    if (!bytes.contains("\xFC\xFC"))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (IsSjisLeadByte(b) && i + 1 < bytes.size()) {
            if (b == 0xFC && static_cast<unsigned char>(bytes[i + 1]) == 0xFC) {
                out += '?';
                if (unmappable)
                    ++*unmappable;
            } else
                out += bytes.mid(i, 2);
            ++i;
        } else {
            out += char(b);
        }
    }
    return out;
}

// The converter swaps the control bytes 1A, 1C and 7F, writes 1A for a byte that is no
// character and drops a lead byte left alone at the end. Its output has one character per
// byte or pair, so walking both side by side puts the bytes below 80 back as they are and
// turns each damaged byte into U+FFFD.
QString RepairDecoded(QByteArrayView bytes, QString text)
{
    qsizetype j = 0;
    for (qsizetype i = 0; i < bytes.size(); ++j) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            if (j >= text.size())
                return {};
            text[j] = QChar(b);
            ++i;
            continue;
        }
        const bool pair = IsSjisLeadByte(b) && i + 1 < bytes.size() &&
                          IsSjisTrailByte(static_cast<unsigned char>(bytes[i + 1]));
        if (IsSjisLeadByte(b) && i + 1 == bytes.size()) {
            if (j != text.size())
                return {};
            text += QChar::ReplacementCharacter;
            break;
        }
        if (j >= text.size())
            return {};
        if (text[j].unicode() == 0x1A)
            text[j] = QChar::ReplacementCharacter;
        i += pair ? 2 : 1;
    }
    return j == text.size() ? text : QString();
}

bool NeedsRepair(QByteArrayView bytes, const QString& text)
{
    if (text.contains(QChar(0x1A)) || text.contains(QChar(0x1C)) || text.contains(QChar(0x7F)))
        return true;
    // A lead byte alone at the end: count the bytes of 80 and above before it.
    qsizetype start = bytes.size();
    while (start > 0 && static_cast<unsigned char>(bytes[start - 1]) >= 0x80)
        --start;
    for (qsizetype i = start; i < bytes.size(); ++i)
        if (IsSjisLeadByte(static_cast<unsigned char>(bytes[i]))) {
            if (i + 1 == bytes.size())
                return true;
            ++i;
        }
    return false;
}

// Text below 80 goes to the bytes as it is; the converter only sees the other characters.
// One conversion. The converter keeps a high surrogate at the end of its input back as the
// first half of a pair still to come, and the reset before the next conversion drops it:
// the character would vanish from the bytes (and from every width measured with them).
// It is a character the code page lacks, so it becomes "?" like one.
QByteArray EncodeRun(QStringView text, qsizetype* unmappable)
{
    QByteArray bytes;
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return Twin(c.unicode()) != 0; }))
        bytes = MarkUnmappable(Encoder().encode(FoldToSjisTwins(text)), unmappable);
    else
        bytes = MarkUnmappable(Encoder().encode(text), unmappable);
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        bytes += '?';
        if (unmappable)
            ++*unmappable;
    }
    return bytes;
}

QByteArray EncodeKeepingAscii(QStringView text, qsizetype* unmappable)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype run = -1;
    auto flush = [&](qsizetype end) {
        if (run >= 0)
            out += EncodeRun(text.sliced(run, end - run), unmappable);
        run = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            flush(i);
            out += char(u);
        } else if (run < 0) {
            run = i;
        }
    }
    flush(text.size());
    return out;
}
}  // namespace

QByteArray ToSjis(QStringView text, qsizetype* unmappable)
{
    if (IsAscii(text))
        return text.toLatin1();
    for (QChar c : text)
        if (c.unicode() == 0x1A || c.unicode() == 0x1C || c.unicode() == 0x7F)
            return EncodeKeepingAscii(text, unmappable);
    return EncodeRun(text, unmappable);
}

QByteArray ToSjis(QStringView text)
{
    return ToSjis(text, nullptr);
}

QString FoldToSjisTwins(QStringView text)
{
    QString folded = text.toString();
    for (QChar& c : folded)
        if (const char16_t t = Twin(c.unicode()))
            c = QChar(t);
    return folded;
}

QString FromSjis(QByteArrayView bytes)
{
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes.data(), bytes.size());
    QString text = Decoder().decode(bytes);
    if (!NeedsRepair(bytes, text))
        return text;
    QString repaired = RepairDecoded(bytes, text);
    if (repaired.isNull()) {
        // Not one character per unit: decode unit by unit.
        repaired.clear();
        for (qsizetype i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            const qsizetype n = IsSjisLeadByte(b) && i + 1 < bytes.size() &&
                                        IsSjisTrailByte(static_cast<unsigned char>(bytes[i + 1]))
                                    ? 2
                                    : 1;
            const QString c = b < 0x80 ? QString(QChar(b)) : Decoder().decode(bytes.sliced(i, n));
            repaired += c.size() == 1 && (b < 0x80 || c[0].unicode() >= 0x80) ? c[0]
                                                                              : QChar::ReplacementCharacter;
            i += n;
        }
    }
    return repaired;
}

qsizetype SjisLength(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (!(u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)))
            return i + ToSjis(text.mid(i)).size();
    }
    return text.size();
}

namespace {

// Bits of the bytes at p[0..63] in the ranges lo..hi (and lo2..hi2).
uint64_t ByteRangeMask(const uint8_t* p, uint8_t lo, uint8_t hi, uint8_t lo2, uint8_t hi2)
{
    uint64_t mask = 0;
#ifdef __SSE2__
    const __m128i l1 = _mm_set1_epi8(char(lo)), w1 = _mm_set1_epi8(char(hi - lo));
    const __m128i l2 = _mm_set1_epi8(char(lo2)), w2 = _mm_set1_epi8(char(hi2 - lo2));
    for (int k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i d1 = _mm_sub_epi8(x, l1), d2 = _mm_sub_epi8(x, l2);
        const __m128i in = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(d1, w1), d1),
                                        _mm_cmpeq_epi8(_mm_min_epu8(d2, w2), d2));
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(in))) << (16 * k);
    }
#else
    for (int i = 0; i < 64; ++i)
        if ((p[i] >= lo && p[i] <= hi) || (p[i] >= lo2 && p[i] <= hi2))
            mask |= uint64_t(1) << i;
#endif
    return mask;
}

}  // namespace

// Counted 64 bytes at a time: a byte that is not a lead byte ends a character, so in a run of
// lead bytes every second one is a trail, and after a run of odd length the next byte is one
// when it is a valid trail byte.
qsizetype SjisCharCount(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    constexpr uint64_t kEven = 0x5555555555555555ULL;
    uint64_t carry = 0;  // the first byte of the next 64 follows a run of odd length
    qsizetype trails = 0;
    alignas(16) uint8_t tail[64];
    for (qsizetype i = 0; i < n; i += 64) {
        const uint8_t* w = p + i;
        uint64_t valid = ~uint64_t(0);
        if (n - i < 64) {
            std::memset(tail, 0, sizeof tail);  // 00 is neither a lead nor a trail byte
            std::memcpy(tail, w, size_t(n - i));
            w = tail;
            valid = (uint64_t(1) << (n - i)) - 1;
        }
        const uint64_t lead = ByteRangeMask(w, 0x81, 0x9F, 0xE0, 0xFC) & ~carry;
        const uint64_t trailByte = ByteRangeMask(w, 0x40, 0x7E, 0x80, 0xFC);
        const uint64_t follows = (lead << 1) | carry;
        const uint64_t oddStarts = lead & ~kEven & ~follows;
        // Adding its start to a run that starts on an odd position clears the run and sets the bit
        // after it; runs that start on even positions stay. A carry out of the 64 bits: such a
        // run reaches the next 64 bytes.
        const uint64_t evenStarts = oddStarts + lead;
        carry = evenStarts < oddStarts ? 1 : 0;
        const uint64_t afterOdd = (kEven ^ (evenStarts << 1)) & follows;
        trails += std::popcount(afterOdd & trailByte & valid);
    }
    return n - trails;
}

QString FromUtf16Le(QByteArrayView bytes)
{
    const qsizetype n = bytes.size() / 2;
    QString text(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char16_t(in[2 * i] | (in[2 * i + 1] << 8));
    return text;
}

QByteArray ToUtf16Le(QStringView text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        bytes[2 * i] = char(u & 0xFF);
        bytes[2 * i + 1] = char(u >> 8);
    }
    return bytes;
}

}  // namespace kolbran
