/*
 * Works out how a text file is encoded and how its lines end, cuts chunks of it at line ends or
 * character boundaries, and converts text between QString and five encodings. DetectTextForm looks
 * at a sample in this order: a UTF-16LE or UTF-8 byte-order mark, ISO-2022-JP escapes in 7-bit
 * text, multi-byte UTF-8, then EUC-JP. Anything else keeps the form's default encoding, and the
 * line end is taken from the same sample. ChunkLineEnd, WholeCharactersLength and FindLineEnd use
 * the TextForm so that a piece never splits a line end or a character. For ISO-2022-JP the shift
 * state at a cut is carried into the next piece. EUC-JP and ISO-2022-JP are decoded and encoded by
 * way of Shift_JIS bytes.
 */
#include "core/TextForm.h"
#include "core/TextFormUtf8.h"

#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/RuntimeError.h"
#include "core/TextFormCharacters.h"
#include "core/ViewerSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kolbran {

namespace {

constexpr uint8_t kEsc = 0x1B;

bool HasByte(QByteArrayView s, char b)
{
    // An empty view may have no data at all, which memchr must not be given.
    return !s.isEmpty() && std::memchr(s.data(), b, size_t(s.size())) != nullptr;
}

// An escape of ISO-2022-JP: ESC $ @, ESC $ B, ESC ( B, ESC ( J, ESC ( I.
bool IsIso2022Escape(const uint8_t* p, int64_t left)
{
    // Fewer than three bytes can hold no whole escape, so an escape cut by the end counts as none.
    if (left < 3 || p[0] != kEsc)
        return false;
    return (p[1] == '$' && (p[2] == '@' || p[2] == 'B')) ||
           (p[1] == '(' && (p[2] == 'B' || p[2] == 'J' || p[2] == 'I'));
}

// The length of the UTF-8 sequence at p (1..4), 0 when it is invalid, -1 when it is valid
// so far but cut by the end of the bytes.
int Utf8SequenceLength(const uint8_t* p, int64_t left)
{
    const uint8_t b = p[0];
    if (b < 0x80)
        return 1;
    int n;
    uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    // C0, C1 and F5..FF never start a sequence and fall to the last branch, which gives 0.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // Only the second byte has a range that depends on the lead. E0 80 gives 0 because E0
        // needs A0..BF there, while E3 80 80 is valid.
        if (b == 0xE0)
            lo = 0xA0;  // overlong
        else if (b == 0xED)
            hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;  // overlong
        else if (b == 0xF4)
            hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // Each byte present is checked before a cut is reported. E0 80 at the end gives 0, while E3 81
    // at the end gives -1.
    for (int k = 1; k < n; ++k) {
        if (k >= left)
            return -1;
        const uint8_t c = p[k];
        if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF))
            return 0;
    }
    return n;
}

// valid stays true unless a whole invalid sequence is found. multiByte records that some sequence
// of two or more bytes was seen, so pure ASCII is valid but is not taken as UTF-8.
struct Utf8Verdict {
    bool valid = true;
    bool multiByte = false;
};

Utf8Verdict CheckUtf8Scalar(const uint8_t* p, int64_t n)
{
    Utf8Verdict v;
    for (int64_t i = 0; i < n;) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The common three-byte sequences (kana and kanji) without the full check's ranges.
        if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
            (p[i + 2] & 0xC0) == 0x80) {
            // Leads E1..EC, EE and EF allow any continuation as their second byte, so checking the
            // two top bits is the whole check. The test i + 2 < n keeps both bytes inside the
            // sample.
            v.multiByte = true;
            i += 3;
            continue;
        }
        const int len = Utf8SequenceLength(p + i, n - i);
        if (len < 0)
            break;  // cut by the sample's end: no verdict against it
        if (len == 0) {
            v.valid = false;
            return v;
        }
        v.multiByte = true;
        i += len;
    }
    return v;
}

#if defined(__x86_64__) || defined(__i386__)
// The lookup method of Keiser and Lemire ("Validating UTF-8 In Less Than One Instruction Per
// Byte"): three table lookups on the nibbles of each byte and of the one before it flag every
// invalid pair, and the bytes two and three after a three- and four-byte lead must be
// continuations. The tables, indexed by a nibble:
constexpr uint8_t kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3,
                  kSurrogate = 1 << 4, kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6,
                  kOverlong4 = 1 << 6, kTwoConts = 1 << 7;
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;
// The tables are 16-byte aligned because _mm_load_si128 needs an aligned address. Each is read by
// _mm_shuffle_epi8 as a 16-entry lookup indexed by a nibble.
alignas(16) constexpr uint8_t kByte1High[16] = {kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTwoConts,
                                                kTwoConts,
                                                kTwoConts,
                                                kTwoConts,
                                                kTooShort | kOverlong2,
                                                kTooShort,
                                                kTooShort | kOverlong3 | kSurrogate,
                                                kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
alignas(16) constexpr uint8_t kByte1Low[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                               kCarry | kOverlong2,
                                               kCarry,
                                               kCarry,
                                               kCarry | kTooLarge,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000};
alignas(16) constexpr uint8_t kByte2High[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

// Sixteen bytes at a time. Sets *end to the offset up to which the blocks were checked (a
// multiple of 16) and *high when a byte before its last 16 is 80 or above; false when an
// invalid sequence lies wholly before *end.
__attribute__((target("ssse3"))) bool Utf8BlocksValid(const uint8_t* p, int64_t n, int64_t* end, bool* high)
{
    const __m128i byte1High = _mm_load_si128(reinterpret_cast<const __m128i*>(kByte1High));
    const __m128i byte1Low = _mm_load_si128(reinterpret_cast<const __m128i*>(kByte1Low));
    const __m128i byte2High = _mm_load_si128(reinterpret_cast<const __m128i*>(kByte2High));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i prev = _mm_setzero_si128();
    __m128i error = _mm_setzero_si128();
    // any gathers every block except the one just loaded. After the loop it covers all blocks but
    // the last, whose bytes CheckUtf8 looks at itself.
    __m128i any = _mm_setzero_si128();
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        any = _mm_or_si128(any, prev);  // every block but the last
        // prev1, prev2 and prev3 are the input shifted by one, two and three bytes, with the
        // missing leading bytes taken from the end of prev. This way pairs that straddle two
        // blocks are still checked.
        const __m128i prev1 = _mm_alignr_epi8(in, prev, 15);
        // sc keeps, for each byte, the flags that all three lookups agree on: the high and low
        // nibble of the byte before, and the high nibble of this byte. Any flag other than
        // kTwoConts marks an invalid pair.
        const __m128i sc = _mm_and_si128(
            _mm_and_si128(_mm_shuffle_epi8(byte1High, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                          _mm_shuffle_epi8(byte1Low, _mm_and_si128(prev1, nibble))),
            _mm_shuffle_epi8(byte2High, _mm_and_si128(_mm_srli_epi16(in, 4), nibble)));
        const __m128i prev2 = _mm_alignr_epi8(in, prev, 14);
        const __m128i prev3 = _mm_alignr_epi8(in, prev, 13);
        // The saturating subtraction leaves a value of 80 or above only where the byte two back is
        // E0 or above, or the byte three back is F0 or above. For example, E3 − 60 = 83. These are
        // the places that must be a continuation following a continuation.
        const __m128i must23 = _mm_or_si128(_mm_subs_epu8(prev2, _mm_set1_epi8(char(0xE0 - 0x80))),
                                            _mm_subs_epu8(prev3, _mm_set1_epi8(char(0xF0 - 0x80))));
        const __m128i must23At80 = _mm_and_si128(must23, _mm_set1_epi8(char(0x80)));
        // The XOR clears the kTwoConts bit where it was both found and required, and leaves a bit
        // wherever the two differ. Errors gather across all blocks.
        error = _mm_or_si128(error, _mm_xor_si128(must23At80, sc));
        prev = in;
        // The error test runs once per 1024 bytes, on the block at offsets 1008..1023 of each
        // kilobyte. i moves past that block so that *end covers every byte that was checked.
        if ((i & 1023) == 1008 && _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) != 0xFFFF) {
            i += 16;
            break;
        }
    }
    *end = i;
    *high = _mm_movemask_epi8(any) != 0;
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

// The same 32 bytes at a time, with the same results (*end a multiple of 32).
__attribute__((target("avx2"))) bool Utf8BlocksValidAvx2(const uint8_t* p, int64_t n, int64_t* end,
                                                         bool* high)
{
    const __m256i byte1High =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kByte1High)));
    const __m256i byte1Low =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kByte1Low)));
    const __m256i byte2High =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kByte2High)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i prev = _mm256_setzero_si256();
    __m256i error = _mm256_setzero_si256();
    __m256i any = _mm256_setzero_si256();
    int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        any = _mm256_or_si256(any, prev);
        // The bytes before each of `in`: the last half of `prev`, then the first half of `in`.
        const __m256i before = _mm256_permute2x128_si256(prev, in, 0x21);
        // alignr on 256-bit vectors works within each 128-bit lane, so `before` gives each lane
        // the 16 bytes that precede it. The shifts then match those of the 128-bit version.
        const __m256i prev1 = _mm256_alignr_epi8(in, before, 15);
        const __m256i sc = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(
                                 byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                             _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, nibble))),
            _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble)));
        const __m256i prev2 = _mm256_alignr_epi8(in, before, 14);
        const __m256i prev3 = _mm256_alignr_epi8(in, before, 13);
        const __m256i must23 =
            _mm256_or_si256(_mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 0x80))),
                            _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 0x80))));
        const __m256i must23At80 = _mm256_and_si256(must23, _mm256_set1_epi8(char(0x80)));
        error = _mm256_or_si256(error, _mm256_xor_si256(must23At80, sc));
        prev = in;
        // Same periodic test as the SSSE3 loop, on the 32-byte block at offsets 992..1023 of each
        // kilobyte.
        if ((i & 1023) == 992 && !_mm256_testz_si256(error, error)) {
            i += 32;
            break;
        }
    }
    *end = i;
    // Every byte but the last 16.
    *high = _mm256_movemask_epi8(any) != 0 || _mm_movemask_epi8(_mm256_castsi256_si128(prev)) != 0;
    return _mm256_testz_si256(error, error) != 0;
}
#endif

Utf8Verdict CheckUtf8(const uint8_t* p, int64_t n)
{
#if defined(__x86_64__) || defined(__i386__)
    // The processor features are looked up once, on the first call. Samples under 64 bytes go
    // straight to the scalar loop.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (ssse3 && n >= 64) {
        int64_t end = 0;
        bool high = false;
        // On a block error the verdict is invalid at once, and multiByte is what the blocks saw
        // before their last 16 bytes.
        if (!(avx2 ? Utf8BlocksValidAvx2 : Utf8BlocksValid)(p, n, &end, &high))
            return {false, high};
        // The rest from the last lead byte among the three before the blocks' end: a sequence
        // the blocks' end cuts (its bytes after the end unchecked) is checked whole there, as
        // one the sample's end cuts.
        int64_t from = end;
        // Walks back at most three bytes. An ASCII byte means no sequence crosses end, and a lead
        // of C0 or above starts one that may. Example: end = 64 with E3 81 at 62..63 gives from =
        // 62, so the scalar pass checks E3 81 82 whole.
        for (int64_t j = end - 1; j >= 0 && j >= end - 3; --j) {
            if (p[j] >= 0xC0) {
                from = j;
                break;
            }
            if (p[j] < 0x80)
                break;
        }
        Utf8Verdict rest = CheckUtf8Scalar(p + from, n - from);
        // A byte of 80 or above before it belongs to a whole, valid sequence.
        bool blockHigh = high;
        // high covers only bytes before end − 16. This loop scans the rest of the last block up to
        // from, because bytes from `from` on are counted by the scalar pass.
        for (int64_t i = std::max<int64_t>(0, end - 16); i < from && !blockHigh; ++i)
            blockHigh = p[i] >= 0x80;
        rest.multiByte = rest.multiByte || blockHigh;
        return rest;
    }
#endif
    return CheckUtf8Scalar(p, n);
}

constexpr bool InRange(uint8_t b, uint8_t lo, uint8_t hi)
{
    return b >= lo && b <= hi;
}

// The length of the EUC-JP character at p: 1 (ASCII or a byte of no character), 2, 3.
int EucLength(const uint8_t* p)
{
    // 8F starts a three-byte character, and 8E or A1..FE a two-byte one. Any other byte counts as
    // one.
    const uint8_t b = p[0];
    if (b == 0x8F)
        return 3;
    if (b == 0x8E || InRange(b, 0xA1, 0xFE))
        return 2;
    return 1;
}

// Decides whether the sample is taken as EUC-JP. It must parse as EUC-JP with at least one
// multi-byte character, and then beat a Shift_JIS reading. A character cut by the sample's end is
// held against neither reading.
bool ReadsAsEucJp(const uint8_t* p, int64_t n)
{
    int64_t eucChars = 0, kanaRows = 0;  // two-byte characters, and those of rows 4 and 5
    bool eucValid = true;
    for (int64_t i = 0; i < n && eucValid;) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b == 0x8E) {
            if (i + 1 < n && !InRange(p[i + 1], 0xA1, 0xDF))
                eucValid = false;
            ++eucChars;
            i += 2;
        } else if (b == 0x8F) {
            for (int k = 1; k <= 2 && i + k < n; ++k)
                if (!InRange(p[i + k], 0xA1, 0xFE))
                    eucValid = false;
            ++eucChars;
            i += 3;
        } else if (InRange(b, 0xA1, 0xFE)) {
            if (i + 1 < n && !InRange(p[i + 1], 0xA1, 0xFE))
                eucValid = false;
            ++eucChars;
            if (b == 0xA4 || b == 0xA5)
                ++kanaRows;
            i += 2;
        } else {
            // A high byte that starts no EUC-JP character (80..8D, 90..A0, FF) ends the first
            // pass.
            eucValid = false;
        }
    }
    // Pure ASCII and any invalid byte rule EUC-JP out.
    if (!eucValid || eucChars == 0)
        return false;

    // The same bytes are read again as Shift_JIS, counting single kana bytes and two-byte
    // characters separately.
    bool sjisValid = true;
    int64_t sjisKana = 0, sjisDouble = 0;
    for (int64_t i = 0; i < n && sjisValid;) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (IsSjisKana(b)) {
            ++sjisKana;
            ++i;
        } else if (IsSjisLeadByte(b)) {
            if (i + 1 < n && !IsSjisTrailByte(p[i + 1]))
                sjisValid = false;
            ++sjisDouble;
            i += 2;
        } else {
            sjisValid = false;
        }
    }
    // A sample that EUC-JP reads and Shift_JIS does not is EUC-JP. When both read it, the ratio
    // test decides. With 10 EUC characters, at least 3 must lie in rows A4/A5 (3 × 4 = 12 ≥ 10),
    // and Shift_JIS must also see more single kana bytes than pairs.
    if (!sjisValid)
        return true;
    // Both readings are possible: Japanese text in EUC-JP is largely kana (rows 4 and 5),
    // which Shift_JIS reads as half-width katakana; text that is really half-width
    // katakana reads as EUC-JP kanji of other rows.
    return sjisKana > sjisDouble && kanaRows * 4 >= eucChars;
}

// Whether CR LF occurs in `s` (memchr for the CRs: an LF file has none to look at).
bool HasCrLf(QByteArrayView s)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int64_t n = s.size();
    for (int64_t i = 0; i + 1 < n;) {
        // Only the first n − 1 − i bytes are searched, so a CR that is found always has a byte
        // after it to test. A CR as the very last byte is never taken as CR LF.
        const void* cr = std::memchr(p + i, '\r', size_t(n - 1 - i));
        if (cr == nullptr)
            return false;
        // The search resumes just after the CR, so CR CR LF is still found at the second CR.
        i = static_cast<const uint8_t*>(cr) - p + 1;
        if (p[i] == '\n')
            return true;
    }
    return false;
}

// The line end of a sample of text that is not UTF-16.
TextForm WithLineEnd(TextForm form, QByteArrayView s)
{
    // Any CR LF makes the form CrLf even if bare LFs or CRs also occur. A sample with none of the
    // three gets CrLf with lineEndSeen false, which LineEndName reports as none.
    form.lineEndSeen = true;
    if (HasCrLf(s))
        form.lineEnd = LineEnd::CrLf;
    else if (HasByte(s, '\n'))
        form.lineEnd = LineEnd::Lf;
    else if (HasByte(s, '\r'))
        form.lineEnd = LineEnd::Cr;
    else {
        form.lineEnd = LineEnd::CrLf;
        form.lineEndSeen = false;
    }
    return form;
}

bool HasUtf16CrLf(QByteArrayView s)
{
    // Starts at 2, past the FF FE mark, and steps by two so that only whole 16-bit units at even
    // offsets are tested.
    for (qsizetype i = 2; i + 3 < s.size(); i += 2)
        if (s[i] == '\r' && s[i + 1] == 0 && s[i + 2] == '\n' && s[i + 3] == 0)
            return true;
    return false;
}

}  // namespace

TextForm LiteralTextForm(QByteArrayView sample)
{
    TextForm form;
    // Only the UTF-16LE byte-order mark is recognised here; any other sample keeps the form's
    // defaults. For UTF-16, lineEndSeen records whether a CR LF unit pair occurs, and lineEnd is
    // left unchanged.
    if (sample.size() >= 2 && uint8_t(sample[0]) == 0xFF && uint8_t(sample[1]) == 0xFE) {
        form.encoding = TextEncoding::Utf16Le;
        form.lineEndSeen =
            HasUtf16CrLf(sample.first(std::min<qsizetype>(sample.size(), kFormSampleSize)));
    }
    return form;
}

TextForm DetectTextForm(QByteArrayView sample)
{
    // Only the first kFormSampleSize bytes are examined, however many the caller passes.
    const QByteArrayView s = sample.first(std::min<qsizetype>(sample.size(), kFormSampleSize));
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int64_t n = s.size();
    TextForm form = LiteralTextForm(s);
    if (form.IsUtf16())
        return form;
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        form.encoding = TextEncoding::Utf8;
        form.bom = true;
        return WithLineEnd(form, s);
    }
    // ISO-2022-JP is 7-bit: an escape in a file with 8-bit bytes is a terminal's (a log
    // with colours and "ESC ( B" in UTF-8), not a shift of this code.
    bool sevenBit = true, escape = false;
    // The scan stops at the first byte of 80 or above, so an escape is only looked for before it.
    for (int64_t i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            sevenBit = false;
            break;
        }
        if (!escape && p[i] == kEsc && IsIso2022Escape(p + i, n - i))
            escape = true;
    }
    // Valid UTF-8 is tried before EUC-JP, so a sample valid in both is UTF-8. Seven-bit text
    // without an escape, and eight-bit text that is neither multi-byte UTF-8 nor EUC-JP, keep the
    // default encoding.
    if (escape && sevenBit)
        form.encoding = TextEncoding::Iso2022Jp;
    else if (!sevenBit) {
        const Utf8Verdict utf8 = CheckUtf8(p, n);
        if (utf8.valid && utf8.multiByte)
            form.encoding = TextEncoding::Utf8;
        else if (ReadsAsEucJp(p, n))
            form.encoding = TextEncoding::EucJp;
    }
    return WithLineEnd(form, s);
}

TextForm ReadTextForm(QIODevice& file, bool detect)
{
    // The device's position is saved and restored, so a caller in the middle of reading is not
    // moved. A device that cannot seek to 0 gives an empty sample and so the default form.
    const qint64 was = file.pos();
    QByteArray sample;
    if (file.seek(0)) {
        sample.resize(qsizetype(kFormSampleSize));
        qint64 done = 0;
        // read may return fewer bytes than asked for, so it is repeated until the sample is full
        // or the device has no more.
        while (done < kFormSampleSize) {
            const qint64 got = file.read(sample.data() + done, kFormSampleSize - done);
            if (got <= 0)
                break;
            done += got;
        }
        sample.truncate(qsizetype(done));
    }
    file.seek(was);
    return detect ? DetectTextForm(sample) : LiteralTextForm(sample);
}

TextForm ReadTextForm(const QString& path, bool detect)
{
    const QFileInfo info(FromNativeSeparators(path));
    // A path that exists but is not a regular file, such as a folder, throws PathFileAccess before
    // any open is tried.
    if (info.exists() && !info.isFile())
        throw RuntimeError(Err::PathFileAccess, path);
    return ReadTextForm(*OpenFile(path, QIODevice::ReadOnly), detect);
}

bool DetectsTextForm(const ViewerSettings& settings)
{
    // Detection is on unless Reserved142 starts with '0'. An empty Reserved142 counts as on.
    return !settings.Reserved142.startsWith(u'0');
}

void SetDetectsTextForm(ViewerSettings& settings, bool on)
{
    // leftJustified with truncation gives exactly two characters, padded with blanks or cut, so
    // r[0] always exists.
    QString r = settings.Reserved142.leftJustified(2, u' ', true);
    r[0] = on ? u' ' : u'0';
    settings.Reserved142 = r;
}

QString EncodingName(const TextForm& form)
{
    switch (form.encoding) {
    case TextEncoding::Utf16Le: return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf8:
        return form.bom ? QStringLiteral("UTF-8 (BOM)") : QStringLiteral("UTF-8");
    case TextEncoding::EucJp: return QStringLiteral("EUC-JP");
    case TextEncoding::Iso2022Jp: return QStringLiteral("ISO-2022-JP");
    case TextEncoding::ShiftJis: break;
    }
    return QStringLiteral("Shift_JIS");
}

QString LineEndName(const TextForm& form)
{
    if (!form.lineEndSeen)
        return QStringLiteral("none");
    switch (form.lineEnd) {
    case LineEnd::Lf: return QStringLiteral("LF");
    case LineEnd::Cr: return QStringLiteral("CR");
    case LineEnd::CrLf: break;
    }
    return QStringLiteral("CRLF");
}

int DisplayCodeForForm(const TextForm& form)
{
    return form.encoding == TextEncoding::EucJp       ? 1
           : form.encoding == TextEncoding::Iso2022Jp ? 2
                                                      : 0;
}

int FirstLineStart(const TextForm& form)
{
    // The number of byte-order-mark bytes to skip: 2 for UTF-16LE (FF FE), 3 for UTF-8 with a
    // mark, 0 otherwise.
    return form.IsUtf16() ? 2 : form.bom ? 3 : 0;
}

QByteArray LineTerminator(const TextForm& form)
{
    switch (form.lineEnd) {
    // The length argument is needed because these literals hold NUL bytes, at which the
    // one-argument constructor would stop.
    case LineEnd::Lf: return form.IsUtf16() ? QByteArray("\n\0", 2) : QByteArray("\n");
    case LineEnd::Cr: return form.IsUtf16() ? QByteArray("\r\0", 2) : QByteArray("\r");
    case LineEnd::CrLf: break;
    }
    return form.IsUtf16() ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n");
}

// --- line ends and chunk cuts ---

namespace {
constexpr bool IsChunkEndLead(uint8_t b)
{
    // 81..9F and E0..EA: such a byte, as a chunk's last byte, may be a Shift_JIS lead whose trail
    // is in the next chunk.
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA);
}

// The bytes of a full chunk of UTF-8 that end on a sequence boundary: a sequence the
// chunk's end cuts starts the next piece. Bytes that form no sequence stay where they are.
int64_t Utf8WholeLength(const uint8_t* p, int64_t c)
{
    // Looks back at most three bytes for the lead of the last sequence. Example: a chunk ending in
    // E3 81 finds E3 at k = 2. E3 needs three bytes and Utf8SequenceLength gives -1, so the length
    // is c − 2 and E3 81 starts the next piece. A lead whose bytes are already invalid, or an
    // ASCII byte, leaves c.
    for (int64_t k = 1; k <= 3 && k <= c; ++k) {
        const uint8_t b = p[c - k];
        if ((b & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back
        if (b < 0xC0)
            return c;
        const int need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return need > k && Utf8SequenceLength(p + c - k, k) < 0 ? c - k : c;
    }
    return c;
}

int64_t EucWholeLength(const uint8_t* p, int64_t c)
{
    // Walks from the chunk's start because EUC-JP trail bytes look like lead bytes. A character
    // cut by the end is left for the next piece. If the very first character is cut, the whole
    // chunk is taken so that the caller always moves forward.
    int64_t i = 0;
    while (i < c) {
        const int len = EucLength(p + i);
        if (i + len > c)
            return i > 0 ? i : c;
        i += len;
    }
    return c;
}

// ISO-2022-JP: escapes are three bytes (four for ESC $ ( X); in the two-byte state the
// bytes 21..7E go in pairs.
int Iso2022UnitLength(const uint8_t* p, int64_t left, uint8_t state, uint8_t* next)
{
    *next = state;
    // The state is 0 for one-byte text, 1 for two-byte pairs and 2 for half-width kana. The
    // function returns the unit's length and the state after it. A unit that runs past `left`
    // still reports its full length, so the caller sees it as cut.
    if (p[0] == kEsc) {
        // ESC $ ( X and ESC $ ) X are four bytes long. The state changes to 1 only when all four
        // bytes are present.
        if (left >= 2 && p[1] == '$' && left >= 3 && (p[2] == '(' || p[2] == ')')) {
            if (left >= 4)
                *next = 1;
            return 4;
        }
        if (left >= 3 && (p[1] == '$' || p[1] == '(')) {
            if (p[1] == '$' && (p[2] == '@' || p[2] == 'B'))
                *next = 1;
            else if (p[1] == '(' && (p[2] == 'B' || p[2] == 'J'))
                *next = 0;
            else if (p[1] == '(' && p[2] == 'I')
                *next = 2;
            return 3;
        }
        // An escape cut after one or two bytes reports 3, more than is left, so the caller leaves
        // it to the next piece. Any other ESC counts as one byte.
        if (left < 3 && left >= 1 && (left == 1 || p[1] == '$' || p[1] == '('))
            return 3;  // cut by the end
        return 1;
    }
    // Only the two-byte state pairs bytes. In state 1 a byte outside 21..7E, such as a space or a
    // control, stands alone.
    if (state == 1 && InRange(p[0], 0x21, 0x7E))
        return 2;
    return 1;
}

int64_t Iso2022WholeLength(const uint8_t* p, int64_t c, uint8_t* state)
{
    uint8_t s = state ? *state : 0;
    int64_t i = 0;
    while (i < c) {
        uint8_t next;
        const int len = Iso2022UnitLength(p + i, c - i, s, &next);
        // A unit cut by the end is left for the next piece, with the state from before it. Only
        // when the first unit is cut is the whole chunk taken, so that progress is made. Example:
        // state 1 and bytes 30 21 30 with c = 3 gives 2.
        if (i + len > c) {
            if (i == 0)
                i = c;
            break;
        }
        s = next;
        i += len;
    }
    if (state)
        *state = s;
    return i;
}

}  // namespace

// Finds the first CR LF in the chunk and returns the length through it, with the terminator's
// size. A CR too near the end to see its LF (in the last byte, or the last two for UTF-16) ends
// the piece just before it with terminator 0, so CR and LF arrive together next time. With no CR,
// a full Shift_JIS chunk whose last byte may be a lead sets splitBack. The exception is when the
// byte before it is in 81..9F, which then takes the last byte as its trail.
ChunkEnd ChunkLineEnd(const uint8_t* p, int64_t c, bool utf16)
{
    int64_t k = -1;
    int terminator = 0;
    const uint8_t* q = p;
    const uint8_t* const end = p + c;
    const int64_t tail = utf16 ? 3 : 2;
    while ((q = static_cast<const uint8_t*>(std::memchr(q, 0x0D, size_t(end - q)))) != nullptr) {
        const int64_t at = q - p;
        // UTF-16 pieces start on a code unit: a 0D in a unit's second byte is no CR, and a
        // cut there would leave every later character one byte off.
        if (utf16 && at % 2 == 1) {
            ++q;
            continue;
        }
        if (at > c - tail) {
            k = at;
            break;
        }
        if (!utf16 ? q[1] == 0x0A : (q[1] == 0x00 && q[2] == 0x0A)) {
            k = at;
            terminator = utf16 ? 4 : 2;
            break;
        }
        ++q;
    }
    // The step back keeps a Shift_JIS character whole; UTF-16 chunks end on a unit already.
    if (k < 0)
        return {c, 0,
                !utf16 && c == kFormChunkSize && IsChunkEndLead(p[kFormChunkSize - 1]) &&
                    !(p[kFormChunkSize - 2] >= 0x81 && p[kFormChunkSize - 2] <= 0x9F)};
    // The length includes the terminator, so the next piece starts at the first byte of the
    // following line.
    return {k + terminator, terminator, false};
}

ChunkEnd ChunkLineEnd(const TextForm& form, const uint8_t* p, int64_t c, uint8_t* isoState)
{
    // UTF-16, and Shift_JIS with CR LF, use the plain CR LF search, including its Shift_JIS step
    // back.
    if (form.IsUtf16() ||
        (form.encoding == TextEncoding::ShiftJis && form.lineEnd == LineEnd::CrLf))
        return ChunkLineEnd(p, c, form.IsUtf16());
    ChunkEnd end{c, 0, false};
    // Other encodings search for CR LF the same way but drop splitBack. A piece ending at a CR LF
    // resets the ISO-2022-JP state to 0. A piece cut before a trailing CR carries the state of its
    // own bytes.
    if (form.lineEnd == LineEnd::CrLf) {
        end = ChunkLineEnd(p, c, false);
        end.splitBack = false;  // the cut below is the encoding's
        // No terminator and the full length mean no CR at all, so the encoding's cut below still
        // applies.
        if (end.terminator > 0 || end.length < c) {
            if (isoState)
                *isoState = end.terminator > 0
                                ? 0
                                : Iso2022StateAfter(QByteArrayView(p, end.length), *isoState);
            return end;
        }
    } else {
        // A one-byte LF or CR end: the first one found ends the piece, with terminator 1.
        const void* at =
            c > 0 ? std::memchr(p, form.lineEnd == LineEnd::Lf ? 0x0A : 0x0D, size_t(c)) : nullptr;
        if (at != nullptr) {
            if (isoState)
                *isoState = 0;
            return {static_cast<const uint8_t*>(at) - p + 1, 1, false};
        }
    }
    // No line end in the chunk.
    if (c < kFormChunkSize)
        return end;
    // A chunk shorter than kFormChunkSize has already been returned whole. A full one is cut at a
    // character boundary by the encoding's rule, and isoState is advanced for ISO-2022-JP.
    switch (form.encoding) {
    case TextEncoding::ShiftJis:
        end.splitBack = IsChunkEndLead(p[c - 1]) && !(p[c - 2] >= 0x81 && p[c - 2] <= 0x9F);
        break;
    case TextEncoding::Utf8: end.length = Utf8WholeLength(p, c); break;
    case TextEncoding::EucJp: end.length = EucWholeLength(p, c); break;
    case TextEncoding::Iso2022Jp: end.length = Iso2022WholeLength(p, c, isoState); break;
    case TextEncoding::Utf16Le: break;
    }
    return end;
}

// For EUC-JP and Shift_JIS a character cut by the end is dropped, even when that leaves 0 bytes.
// For example, Shift_JIS 41 82 with c = 2 gives 1. UTF-16LE rounds down to even, and ISO-2022-JP
// starts from state 0.
int64_t WholeCharactersLength(const TextForm& form, const uint8_t* p, int64_t c)
{
    if (c <= 0)
        return 0;
    int64_t i = 0;
    switch (form.encoding) {
    case TextEncoding::Utf8: return Utf8WholeLength(p, c);
    case TextEncoding::Utf16Le: return c & ~int64_t(1);
    case TextEncoding::Iso2022Jp: return Iso2022WholeLength(p, c, nullptr);
    case TextEncoding::EucJp:
        while (i < c) {
            const int len = EucLength(p + i);
            if (i + len > c)
                break;
            i += len;
        }
        return i;
    case TextEncoding::ShiftJis:
        while (i < c) {
            const int len = IsSjisLeadByte(p[i]) ? 2 : 1;
            if (i + len > c)
                break;
            i += len;
        }
        return i;
    }
    return c;
}

// Returns the offset of the first byte of the first line end, or -1. UTF-16 is always searched for
// CR LF, with the CR at an even offset. A CR too near the end to hold its whole terminator stops
// the search with -1, since it cannot yet be told whether it ends a line.
int64_t FindLineEnd(const TextForm& form, const uint8_t* p, int64_t n)
{
    if (n <= 0)
        return -1;
    if (form.lineEnd != LineEnd::CrLf && !form.IsUtf16()) {
        const void* at = std::memchr(p, form.lineEnd == LineEnd::Lf ? 0x0A : 0x0D, size_t(n));
        return at ? static_cast<const uint8_t*>(at) - p : -1;
    }
    const int64_t tail = form.IsUtf16() ? 4 : 2;
    const uint8_t* q = p;
    const uint8_t* const end = p + n;
    while ((q = static_cast<const uint8_t*>(std::memchr(q, 0x0D, size_t(end - q)))) != nullptr) {
        const int64_t at = q - p;
        if (at + tail > n)
            return -1;
        if (form.IsUtf16() ? (at % 2 == 0 && q[1] == 0 && q[2] == 0x0A && q[3] == 0) : q[1] == 0x0A)
            return at;
        ++q;
    }
    return -1;
}

// --- text ---

int Utf8CharLength(QByteArrayView bytes)
{
    // 0 for an empty view and for an invalid or cut sequence; otherwise the sequence length, 1..4.
    if (bytes.isEmpty())
        return 0;
    return std::max(0, Utf8SequenceLength(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t n = bytes.size();
    if (!CheckUtf8(p, n).valid)
        return false;
    // The check gives no verdict against a sequence the end cuts: its first byte, if any,
    // lies among the last three.
    for (int64_t j = n - 1; j >= 0 && j >= n - 3; --j) {
        if (p[j] < 0x80)
            return true;
        // Example: a view ending in E3 81 reaches E3 at j = n − 2, whose length is -1 rather than
        // 2, so the view is invalid.
        if (p[j] >= 0xC0)
            return Utf8SequenceLength(p + j, n - j) == n - j;
    }
    return true;
}

QString FromUtf8Strict(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t n = bytes.size();
    // Each byte yields at most one UTF-16 unit, and a four-byte sequence yields two, so n units
    // always suffice. The string is cut to its real length at the end.
    QString text(qsizetype(n), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const first = out;
    for (int64_t i = 0; i < n;) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            *out++ = b;
            ++i;
            continue;
        }
        // Three bytes, most of Japanese text, without the general check's call and loop.
        if ((b & 0xF0) == 0xE0 && n - i >= 3) {
            const uint8_t c1 = p[i + 1], c2 = p[i + 2];
            // As in Utf8SequenceLength, E0 needs a second byte of A0 or more and ED one of 9F or
            // less. E3 81 82 gives (3 << 12) | (1 << 6) | 2 = 3042.
            if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80 && (b != 0xE0 || c1 >= 0xA0) &&
                (b != 0xED || c1 <= 0x9F)) {
                *out++ = char16_t((b & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F));
                i += 3;
                continue;
            }
        }
        const int len = Utf8SequenceLength(p + i, n - i);
        // An invalid or cut sequence costs one byte and gives one U+FFFD; decoding goes on at the
        // next byte.
        if (len <= 0) {
            *out++ = 0xFFFD;
            ++i;
            continue;
        }
        char32_t u;
        if (len == 2)
            u = char32_t(b & 0x1F) << 6 | (p[i + 1] & 0x3F);
        else if (len == 3)
            u = char32_t(b & 0x0F) << 12 | char32_t(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
        else
            u = char32_t(b & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 |
                char32_t(p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F);
        // Code points above FFFF become a surrogate pair: 1F600 gives D83D DE00.
        if (u >= 0x10000) {
            *out++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            *out++ = char16_t(u);
        }
        i += len;
    }
    text.truncate(out - first);
    return text;
}

namespace {

// A JIS X 0208 row and cell (21..7E each) as a Shift_JIS pair.
void AppendJisAsSjis(QByteArray& out, uint8_t c1, uint8_t c2)
{
    // Example: row 30, cell 21 gives 31 / 2 + 70 = 88 and, the row being even, 21 + 7E = 9F, so 88
    // 9F. Odd rows add 1F to cells below 60 and 20 from 60 on, skipping 7F.
    out += char(uint8_t((c1 + 1) / 2 + (c1 <= 0x5E ? 0x70 : 0xB0)));
    out += char(uint8_t(c2 + ((c1 & 1) ? (c2 < 0x60 ? 0x1F : 0x20) : 0x7E)));
}

// Builds text from runs of Shift_JIS bytes and single U+FFFD for bytes of no character.
class SjisRuns {
public:
    void Byte(uint8_t b) { run_ += char(b); }
    void Pair(uint8_t c1, uint8_t c2) { AppendJisAsSjis(run_, c1, c2); }
    // A bad byte first flushes the pending run, so the replacement character lands in order
    // between the text before and after it.
    void Bad()
    {
        Flush();
        text_ += QChar::ReplacementCharacter;
    }
    // Take moves the text out, so each SjisRuns gives its text once.
    QString Take()
    {
        Flush();
        return std::move(text_);
    }

private:
    void Flush()
    {
        if (!run_.isEmpty())
            text_ += FromSjis(run_);
        run_.clear();
    }
    QByteArray run_;
    QString text_;
};

// EUC-JP is turned into Shift_JIS bytes and decoded in runs. ASCII stays, 8E xx becomes the single
// kana byte xx, and a pair of A1..FE becomes the JIS row and cell with the top bit cleared.
QString FromEucJp(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t n = bytes.size();
    SjisRuns out;
    for (int64_t i = 0; i < n;) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            out.Byte(b);
            ++i;
        } else if (b == 0x8E && i + 1 < n && InRange(p[i + 1], 0xA1, 0xDF)) {
            out.Byte(p[i + 1]);
            i += 2;
        } else if (InRange(b, 0xA1, 0xFE) && i + 1 < n && InRange(p[i + 1], 0xA1, 0xFE) &&
                   b <= 0xF4) {
            // Lead bytes above F4 give rows above 74, which AppendJisAsSjis would map past lead
            // EA: row 74 gives 75 / 2 + B0 = EA, while row 75 gives EB.
            out.Pair(b & 0x7F, p[i + 1] & 0x7F);
            i += 2;
        } else {
            // Any other byte, including 8F and a lead cut by the end, gives one U+FFFD and skips
            // one byte.
            out.Bad();
            ++i;
        }
    }
    return out.Take();
}

// `state` is the shift state at the first byte, as Iso2022StateAfter gives it for the bytes
// before. Escapes switch the state and are dropped from the text.
QString FromIso2022Jp(QByteArrayView bytes, uint8_t state)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t n = bytes.size();
    SjisRuns out;
    for (int64_t i = 0; i < n;) {
        const uint8_t b = p[i];
        if (b == kEsc && IsIso2022Escape(p + i, n - i)) {
            state = p[i + 1] == '$' ? 1 : p[i + 2] == 'I' ? 2 : 0;
            i += 3;
        } else if (b >= 0x80) {
            out.Bad();
            ++i;
        } else if (state == 1 && InRange(b, 0x21, 0x7E)) {
            // Rows are limited to 74 for the same reason as in FromEucJp. A lone or out-of-range
            // byte in state 1 gives one U+FFFD.
            if (i + 1 < n && InRange(p[i + 1], 0x21, 0x7E) && b <= 0x74) {
                out.Pair(b, p[i + 1]);
                i += 2;
            } else {
                out.Bad();
                ++i;
            }
        } else if (state == 2 && InRange(b, 0x21, 0x5F)) {
            // In the kana state, 21..5F plus 80 gives the Shift_JIS half-width kana byte A1..DF.
            out.Byte(uint8_t(b + 0x80));
            ++i;
        } else {
            // Other bytes, including those outside 21..7E in state 1, pass through as single-byte
            // text.
            out.Byte(b);
            ++i;
        }
    }
    return out.Take();
}

// A Shift_JIS pair as JIS X 0208 row and cell; false for a pair outside the 94 × 94 set.
bool SjisToJis(uint8_t s1, uint8_t s2, uint8_t* c1, uint8_t* c2)
{
    // Leads above EF fall outside the 94 rows; EF with trail 9F already gives row 7E.
    if (!IsSjisLeadByte(s1) || !IsSjisTrailByte(s2) || s1 > 0xEF)
        return false;
    // Example: 88 9F gives (88 − 70) × 2 − 1 = 2F. A trail of 9F or above moves to the even row
    // 30, with cell 9F − 7E = 21. This is the reverse of AppendJisAsSjis.
    int row = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) * 2 - 1;
    int cell;
    if (s2 >= 0x9F) {
        ++row;
        cell = s2 - 0x7E;
    } else {
        // Trails of 80 and above take 20 off rather than 1F, because 7F is no trail byte: 7E gives
        // 5F and 80 gives 60.
        cell = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
    }
    if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E)
        return false;
    *c1 = uint8_t(row);
    *c2 = uint8_t(cell);
    return true;
}

// Converts by way of Shift_JIS. In EUC-JP mode, kana get an 8E prefix and pairs get the top bit
// set. In ISO-2022-JP mode, bytes stay 7-bit and escapes appear only where the state changes. A
// Shift_JIS byte or pair that fits no JIS row becomes '?'.
QByteArray ToEucOrJis(QStringView text, bool jis)
{
    const QByteArray sjis = ToSjis(text);
    const auto* p = reinterpret_cast<const uint8_t*>(sjis.data());
    const int64_t n = sjis.size();
    QByteArray out;
    out.reserve(sjis.size() + 16);
    int state = 0;
    auto shift = [&](int to) {
        // Only ISO-2022-JP writes escapes, and an unchanged state writes none.
        if (!jis || state == to)
            return;
        out += to == 1 ? "\x1B$B" : to == 2 ? "\x1B(I" : "\x1B(B";
        state = to;
    };
    for (int64_t i = 0; i < n;) {
        const uint8_t b = p[i];
        uint8_t c1, c2;
        if (b < 0x80) {
            shift(0);
            out += char(b);
            ++i;
        } else if (IsSjisKana(b)) {
            shift(2);
            if (jis)
                out += char(b - 0x80);
            else
                out += QByteArrayView("\x8E", 1), out += char(b);
            ++i;
        } else if (i + 1 < n && SjisToJis(b, p[i + 1], &c1, &c2)) {
            shift(1);
            out += char(jis ? c1 : c1 | 0x80);
            out += char(jis ? c2 : c2 | 0x80);
            i += 2;
        } else {
            shift(0);
            out += '?';
            // A lead with a following byte is skipped as a pair, so its trail is not read as a
            // character of its own.
            i += IsSjisLeadByte(b) && i + 1 < n ? 2 : 1;
        }
    }
    // The output always ends in the one-byte state, so ISO-2022-JP text ends with ESC ( B after
    // any shift.
    shift(0);
    return out;
}

}  // namespace

// Only escapes matter: the last whole escape in the bytes decides the state, and without one the
// given state is returned. An escape cut by the end is not counted.
uint8_t Iso2022StateAfter(QByteArrayView bytes, uint8_t state)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t n = bytes.size();
    for (int64_t i = 0; i < n; ++i)
        if (p[i] == kEsc && IsIso2022Escape(p + i, n - i))
            state = p[i + 1] == '$' ? 1 : p[i + 2] == 'I' ? 2 : 0;
    return state;
}

// isoState is used only for ISO-2022-JP. Shift_JIS, and any encoding not listed, goes through
// FromSjis.
QString DecodeText(const TextForm& form, QByteArrayView bytes, uint8_t isoState)
{
    switch (form.encoding) {
    case TextEncoding::Utf16Le: return FromUtf16Le(bytes);
    case TextEncoding::Utf8: return FromUtf8Strict(bytes);
    case TextEncoding::EucJp: return FromEucJp(bytes);
    case TextEncoding::Iso2022Jp: return FromIso2022Jp(bytes, isoState);
    case TextEncoding::ShiftJis: break;
    }
    return FromSjis(bytes);
}

// UTF-8 is written here without a mark, whatever form.bom says.
QByteArray EncodeText(const TextForm& form, QStringView text)
{
    switch (form.encoding) {
    case TextEncoding::Utf16Le: return ToUtf16Le(text);
    case TextEncoding::Utf8: return text.toUtf8();
    case TextEncoding::EucJp: return ToEucOrJis(text, false);
    case TextEncoding::Iso2022Jp: return ToEucOrJis(text, true);
    case TextEncoding::ShiftJis: break;
    }
    return ToSjis(text);
}

}  // namespace kolbran
