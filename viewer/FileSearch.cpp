#include "viewer/FileSearch.h"

#include "core/TextForm.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/FileView.h"
#include "core/LineIndex.h"
#include "core/Prompter.h"
#include "core/RuntimeError.h"
#include "viewer/LineEnds.h"
#include "viewer/LineLoader.h"
#include "viewer/SearchScanner.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#define KOLBRAN_FILE_SEARCH_SSE2 1
#include <immintrin.h>
#if defined(__GNUC__)
#define KOLBRAN_FILE_SEARCH_AVX2 1
#endif
#endif

namespace kolbran {

namespace {

// Calls event(i) for each offset i in [from, to) whose byte is one of `bytes` (N of them),
// in order, until it returns false; returns false then. Many bytes are compared at a time.
template <int N, class Event>
bool ForEachByteOf(const uint8_t* v, int64_t from, int64_t to, const std::array<uint8_t, 5>& bytes,
                   Event& event)
{
    int64_t i = from;
#ifdef KOLBRAN_FILE_SEARCH_SSE2
    __m128i sets[N];
    for (int c = 0; c < N; ++c)
        sets[c] = _mm_set1_epi8(char(bytes[size_t(c)]));
    for (; i + 16 <= to; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        __m128i m = _mm_cmpeq_epi8(x, sets[0]);
        for (int c = 1; c < N; ++c)
            m = _mm_or_si128(m, _mm_cmpeq_epi8(x, sets[c]));
        for (unsigned mask = unsigned(_mm_movemask_epi8(m)); mask; mask &= mask - 1)
            if (!event(i + std::countr_zero(mask)))
                return false;
    }
#endif
    for (; i < to; ++i)
        for (int c = 0; c < N; ++c)
            if (v[i] == bytes[size_t(c)]) {
                if (!event(i))
                    return false;
                break;
            }
    return true;
}

#ifdef KOLBRAN_FILE_SEARCH_AVX2
const bool kFileSearchAvx2 = __builtin_cpu_supports("avx2");

template <int N, class Event>
__attribute__((target("avx2"))) bool ForEachByteOfAvx2(const uint8_t* v, int64_t from, int64_t to,
                                                        const std::array<uint8_t, 5>& bytes,
                                                        Event& event)
{
    __m256i sets[N];
    for (int c = 0; c < N; ++c)
        sets[c] = _mm256_set1_epi8(char(bytes[size_t(c)]));
    int64_t i = from;
    for (; i + 32 <= to; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
        __m256i m = _mm256_cmpeq_epi8(x, sets[0]);
        for (int c = 1; c < N; ++c)
            m = _mm256_or_si256(m, _mm256_cmpeq_epi8(x, sets[c]));
        for (uint32_t mask = uint32_t(_mm256_movemask_epi8(m)); mask; mask &= mask - 1)
            if (!event(i + std::countr_zero(mask)))
                return false;
    }
    return ForEachByteOf<N>(v, i, to, bytes, event);
}
#endif

// The state of the one-pass scan that the wide loop below moves on by whole windows.
struct LineCount {
    int64_t lineStart;  // view offset where the line in progress began
    int64_t lines;      // line ends counted so far
    bool tooFar;        // some line's end lies beyond the first bytes of its chunk
    uint8_t end = 0;    // the one-byte line end (LF or CR); 0 for CR LF
};

// Windows of 64 bytes from `from` while they hold no possible start of the text (its first
// byte one of `first`, its last, PatternBytes() − 1 further, one of `last`; none at all when
// `first` is empty) and the line in progress has none: the CR LF pairs are counted, the
// first and last of each window's compared with the line start, without a branch that
// depends on where the pairs are. Stops at the first window that holds a possible start,
// before `to`, or once `lines` reaches `maxLines`; returns the offset reached, from which
// the byte-by-byte scan goes on.
#ifdef KOLBRAN_FILE_SEARCH_AVX2
// Segments this long are counted without looking at where their pairs lie: when the line in
// progress began at most maxDistance − kSegment + 1 bytes before a segment that holds a pair,
// every line end in the segment lies near enough its line start.
constexpr int64_t kSegment = 1024;
// Windows in a row without a possible start before the segments are tried again: at first,
// and at most.
constexpr int kFirstQuietWindows = 2;
constexpr int kQuietWindows = 32;
// The memory's own read-ahead stops at each page of the mapping.
constexpr int64_t kPrefetchAhead = 4096;

// The CR LF pairs among the 64 bytes at v + x: bit i set when v[x + i] is CR and
// v[x + i + 1] is LF (a0, a1: the 64 bytes, already loaded).
__attribute__((target("avx2"))) inline uint64_t CrLfPairs64Avx2(const uint8_t* v, int64_t x, __m256i a0,
                                                                 __m256i a1)
{
    const __m256i cr = _mm256_set1_epi8(0x0D), lf = _mm256_set1_epi8(0x0A);
    const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x + 1));
    const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x + 33));
    return uint64_t(uint32_t(_mm256_movemask_epi8(
               _mm256_and_si256(_mm256_cmpeq_epi8(a0, cr), _mm256_cmpeq_epi8(l0, lf))))) |
           uint64_t(uint32_t(_mm256_movemask_epi8(
               _mm256_and_si256(_mm256_cmpeq_epi8(a1, cr), _mm256_cmpeq_epi8(l1, lf)))))
               << 32;
}

// The line ends among the 64 bytes at v + x: CR LF pairs (bit at the CR), or with `Single`
// the bytes equal to `end`.
template <bool Single>
__attribute__((target("avx2"))) inline uint64_t LineEnds64Avx2(const uint8_t* v, int64_t x,
                                                               __m256i a0, __m256i a1, __m256i end)
{
    if constexpr (Single)
        return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a0, end)))) |
               uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a1, end)))) << 32;
    else
        return CrLfPairs64Avx2(v, x, a0, a1);
}

// The wide loop's fast part: whole segments from `from` that hold no possible start of the
// text and at least one CR LF pair each, counted in vector registers only. Returns the
// offset reached; `c` moves on as CountWindowsAvx2's does (lineStart exactly).
template <bool Single, int F, int L>
__attribute__((target("avx2,popcnt,lzcnt,bmi"))) int64_t
CountSegmentsAvx2(const uint8_t* v, int64_t from, int64_t to, int64_t available,
                  const std::vector<int>& first, const std::vector<int>& last, int64_t k,
                  int64_t maxDistance, int64_t maxLines, LineCount& c)
{
    const __m256i cr = _mm256_set1_epi8(0x0D), lf = _mm256_set1_epi8(0x0A);
    const __m256i endSet = _mm256_set1_epi8(char(c.end));
    constexpr int64_t endLength = Single ? 1 : 2;
    const __m256i zero = _mm256_setzero_si256();
    __m256i firstSet[F > 0 ? F : 1], lastSet[L > 0 ? L : 1];
    for (int i = 0; i < F; ++i)
        firstSet[i] = _mm256_set1_epi8(char(first[size_t(i)]));
    for (int i = 0; i < L; ++i)
        lastSet[i] = _mm256_set1_epi8(char(last[size_t(i)]));
    const int64_t reach = std::max<int64_t>(k, 2);
    // A lower bound of the line start: exact on entry, then just after the last segment's
    // start, which is all the entry test below needs.
    int64_t lineStartBound = c.lineStart;
    int64_t lines = c.lines;
    int64_t w = from;
    int64_t lastSegment = -1;
    while (w + kSegment <= to && w + kSegment + reach <= available &&
           w + kSegment - 1 - lineStartBound <= maxDistance) {
        __m256i found = zero, count = zero;
        for (int64_t i = w; i < w + kSegment; i += 32) {
            if ((i & 63) == 0)
                _mm_prefetch(reinterpret_cast<const char*>(v + i + kPrefetchAhead), _MM_HINT_T0);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
            if constexpr (F > 0) {
                __m256i f = _mm256_cmpeq_epi8(a, firstSet[0]);
                for (int j = 1; j < F; ++j)
                    f = _mm256_or_si256(f, _mm256_cmpeq_epi8(a, firstSet[j]));
                if constexpr (L > 0) {
                    const __m256i b =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i + k - 1));
                    __m256i g = _mm256_cmpeq_epi8(b, lastSet[0]);
                    for (int j = 1; j < L; ++j)
                        g = _mm256_or_si256(g, _mm256_cmpeq_epi8(b, lastSet[j]));
                    f = _mm256_and_si256(f, g);
                }
                found = _mm256_or_si256(found, f);
            }
            // Each line end's byte is all ones: subtracting it counts it (at most 32 a byte).
            if constexpr (Single) {
                count = _mm256_sub_epi8(count, _mm256_cmpeq_epi8(a, endSet));
            } else {
                const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i + 1));
                count = _mm256_sub_epi8(
                    count, _mm256_and_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(l, lf)));
            }
        }
        if constexpr (F > 0) {
            if (!_mm256_testz_si256(found, found)) {
                // The windows before the first that holds a possible start are counted
                // here, from the cache: the window loop takes over at that window.
                int64_t x = w, partStart = -1;
                for (; x < w + kSegment; x += 64) {
                    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x));
                    const __m256i a1 =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x + 32));
                    __m256i f0 = _mm256_cmpeq_epi8(a0, firstSet[0]);
                    __m256i f1 = _mm256_cmpeq_epi8(a1, firstSet[0]);
                    for (int j = 1; j < F; ++j) {
                        f0 = _mm256_or_si256(f0, _mm256_cmpeq_epi8(a0, firstSet[j]));
                        f1 = _mm256_or_si256(f1, _mm256_cmpeq_epi8(a1, firstSet[j]));
                    }
                    if constexpr (L > 0) {
                        const auto* q = reinterpret_cast<const __m256i*>(v + x + k - 1);
                        const __m256i b0 = _mm256_loadu_si256(q), b1 = _mm256_loadu_si256(q + 1);
                        __m256i g0 = _mm256_cmpeq_epi8(b0, lastSet[0]);
                        __m256i g1 = _mm256_cmpeq_epi8(b1, lastSet[0]);
                        for (int j = 1; j < L; ++j) {
                            g0 = _mm256_or_si256(g0, _mm256_cmpeq_epi8(b0, lastSet[j]));
                            g1 = _mm256_or_si256(g1, _mm256_cmpeq_epi8(b1, lastSet[j]));
                        }
                        f0 = _mm256_and_si256(f0, g0);
                        f1 = _mm256_and_si256(f1, g1);
                    }
                    const __m256i f = _mm256_or_si256(f0, f1);
                    if (!_mm256_testz_si256(f, f))
                        break;
                    const uint64_t ends = LineEnds64Avx2<Single>(v, x, a0, a1, endSet);
                    const int64_t n = std::popcount(ends);
                    if (lines + n >= maxLines)
                        break;
                    if (ends != 0)
                        partStart = x + 63 - std::countl_zero(ends) + endLength;
                    lines += n;
                }
                if (partStart >= 0) {
                    // Exact: no search backwards for it.
                    c.lineStart = partStart;
                    c.lines = lines;
                    return x;
                }
                w = x;
                break;
            }
        }
        const __m256i sums = _mm256_sad_epu8(count, zero);
        const __m128i half =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        const int64_t n = _mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1);
        if (n == 0 || lines + n >= maxLines)
            break;
        lines += n;
        lastSegment = w;
        lineStartBound = w + endLength;
        w += kSegment;
    }
    if (lastSegment >= 0) {
        // The line start after the last pair: found from the segment's end backwards.
        for (int64_t x = w - 64;; x -= 64) {
            const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x));
            const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x + 32));
            const uint64_t pairs = LineEnds64Avx2<Single>(v, x, a0, a1, endSet);
            if (pairs != 0) {
                c.lineStart = x + 63 - std::countl_zero(pairs) + endLength;
                break;
            }
        }
        c.lines = lines;
    }
    return w;
}

using CountSegmentsFunction = int64_t (*)(const uint8_t*, int64_t, int64_t, int64_t,
                                          const std::vector<int>&, const std::vector<int>&,
                                          int64_t, int64_t, int64_t, LineCount&);

// The segment loop made for `firstCount` first and `lastCount` last bytes; none past four
// (the window loop alone takes those).
template <bool Single> CountSegmentsFunction ChooseCountSegments(int firstCount, int lastCount)
{
    static constexpr CountSegmentsFunction kTable[5][5] = {
        {CountSegmentsAvx2<Single, 0, 0>, CountSegmentsAvx2<Single, 0, 0>,
         CountSegmentsAvx2<Single, 0, 0>, CountSegmentsAvx2<Single, 0, 0>,
         CountSegmentsAvx2<Single, 0, 0>},
        {CountSegmentsAvx2<Single, 1, 0>, CountSegmentsAvx2<Single, 1, 1>,
         CountSegmentsAvx2<Single, 1, 2>, CountSegmentsAvx2<Single, 1, 3>,
         CountSegmentsAvx2<Single, 1, 4>},
        {CountSegmentsAvx2<Single, 2, 0>, CountSegmentsAvx2<Single, 2, 1>,
         CountSegmentsAvx2<Single, 2, 2>, CountSegmentsAvx2<Single, 2, 3>,
         CountSegmentsAvx2<Single, 2, 4>},
        {CountSegmentsAvx2<Single, 3, 0>, CountSegmentsAvx2<Single, 3, 1>,
         CountSegmentsAvx2<Single, 3, 2>, CountSegmentsAvx2<Single, 3, 3>,
         CountSegmentsAvx2<Single, 3, 4>},
        {CountSegmentsAvx2<Single, 4, 0>, CountSegmentsAvx2<Single, 4, 1>,
         CountSegmentsAvx2<Single, 4, 2>, CountSegmentsAvx2<Single, 4, 3>,
         CountSegmentsAvx2<Single, 4, 4>},
    };
    if (firstCount > 4 || lastCount > 4)
        return nullptr;
    return kTable[firstCount][firstCount == 0 ? 0 : lastCount];
}

template <bool Single>
__attribute__((target("avx2,popcnt,lzcnt,bmi"))) int64_t
CountWindowsAvx2(const uint8_t* v, int64_t from, int64_t to, int64_t available,
                 const std::vector<int>& first, const std::vector<int>& last, int64_t k,
                 int64_t maxDistance, int64_t maxLines, LineCount& c)
{
    // Everything in registers: the bytes read could otherwise alias the state.
    __m256i firstSet[4], lastSet[4];
    const int firstCount = int(std::min<size_t>(first.size(), 4));
    const int lastCount = int(std::min<size_t>(last.size(), 4));
    for (int i = 0; i < firstCount; ++i)
        firstSet[i] = _mm256_set1_epi8(char(first[size_t(i)]));
    for (int i = 0; i < lastCount; ++i)
        lastSet[i] = _mm256_set1_epi8(char(last[size_t(i)]));
    const int64_t reach = std::max<int64_t>(k, 2);
    // After a run of windows without a possible start the whole segments are tried: where
    // possible starts are many they would mostly be read twice.
    const CountSegmentsFunction segments =
        ChooseCountSegments<Single>(int(first.size()), int(last.size()));
    const __m256i endSet = _mm256_set1_epi8(char(c.end));
    constexpr int64_t endLength = Single ? 1 : 2;
    int64_t w = from;
    int64_t lineStart = c.lineStart, lines = c.lines;
    bool tooFar = false;
    // The segments are tried again soon after a run of them went a whole segment or more;
    // after a try that stopped within its first segment, twice as late, up to
    // kQuietWindows.
    int wait = kFirstQuietWindows;
    for (int quiet = 0;; w += 64, ++quiet) {
        if (segments && quiet >= wait && !tooFar) {
            quiet = 0;
            c.lineStart = lineStart;
            c.lines = lines;
            const int64_t at = w;
            w = segments(v, w, to, available, first, last, k, maxDistance, maxLines, c);
            wait = w - at >= kSegment ? kFirstQuietWindows : std::min(2 * wait, kQuietWindows);
            lineStart = c.lineStart;
            lines = c.lines;
        }
        if (w + 64 > to || w + 64 + reach > available)
            break;
        // The memory's own read-ahead stops at each page of the mapping.
        _mm_prefetch(reinterpret_cast<const char*>(v + w + 4096), _MM_HINT_T0);
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + w));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + w + 32));
        if (firstCount > 0) {
            __m256i f0 = _mm256_cmpeq_epi8(a0, firstSet[0]), f1 = _mm256_cmpeq_epi8(a1, firstSet[0]);
            for (int i = 1; i < firstCount; ++i) {
                f0 = _mm256_or_si256(f0, _mm256_cmpeq_epi8(a0, firstSet[i]));
                f1 = _mm256_or_si256(f1, _mm256_cmpeq_epi8(a1, firstSet[i]));
            }
            if (lastCount > 0) {
                const auto* q = reinterpret_cast<const __m256i*>(v + w + k - 1);
                const __m256i b0 = _mm256_loadu_si256(q), b1 = _mm256_loadu_si256(q + 1);
                __m256i g0 = _mm256_cmpeq_epi8(b0, lastSet[0]), g1 = _mm256_cmpeq_epi8(b1, lastSet[0]);
                for (int i = 1; i < lastCount; ++i) {
                    g0 = _mm256_or_si256(g0, _mm256_cmpeq_epi8(b0, lastSet[i]));
                    g1 = _mm256_or_si256(g1, _mm256_cmpeq_epi8(b1, lastSet[i]));
                }
                f0 = _mm256_and_si256(f0, g0);
                f1 = _mm256_and_si256(f1, g1);
            }
            const __m256i f = _mm256_or_si256(f0, f1);
            if (!_mm256_testz_si256(f, f))
                break;
        }
        const uint64_t pairs = LineEnds64Avx2<Single>(v, w, a0, a1, endSet);
        const int64_t n = std::popcount(pairs);
        if (lines + n >= maxLines)
            break;
        // With no pair, the first is taken at w + 64 and the line start kept.
        const int64_t firstPair = w + std::countr_zero(pairs);
        tooFar |= pairs != 0 && firstPair - lineStart > maxDistance;
        lineStart = pairs != 0 ? w + 63 - std::countl_zero(pairs) + endLength : lineStart;
        lines += n;
    }
    c.lineStart = lineStart;
    c.lines = lines;
    c.tooFar = tooFar;
    return w;
}
#endif

template <int N, class Event>
bool ForEachByte(const uint8_t* v, int64_t from, int64_t to, const std::array<uint8_t, 5>& bytes,
                 Event& event)
{
#ifdef KOLBRAN_FILE_SEARCH_AVX2
    if (kFileSearchAvx2)
        return ForEachByteOfAvx2<N>(v, from, to, bytes, event);
#endif
    return ForEachByteOf<N>(v, from, to, bytes, event);
}

// The file is mapped this much at a time. Where the candidates' first bytes are many, the
// view is searched a step at a time, so that the bytes are still in the cache when they
// are searched a second time.
constexpr int64_t kViewBytes = 8 * 1024 * 1024;
constexpr int64_t kViewsPerMapping = 8;
constexpr int64_t kStepBytes = 128 * 1024;  // at most 4 GiB: pairs are 32-bit offsets

// A line whose CR LF lies within the first 4,095 bytes of its chunk ends there (an LF or CR
// line end: within all 4,096); any other line is cut by the chunk rules, which this pass does
// not follow.
constexpr int64_t kNearestLineEnd = kChunkSize - 2;

// The line ends of a one-byte line end `end` in [data, data + length), as CountCrLfPairs
// counts pairs.
CrLfCount CountEndBytes(const uint8_t* data, int64_t length, uint8_t end, int64_t lineStart,
                        int64_t maxDistance)
{
    CrLfCount c;
    c.lastEnd = lineStart;
    for (const uint8_t* q = data; length > 0;) {
        const auto* at =
            static_cast<const uint8_t*>(std::memchr(q, end, size_t(data + length - q)));
        if (!at)
            break;
        const int64_t i = at - data;
        c.tooFar |= i - c.lastEnd > maxDistance;
        c.lastEnd = i + 1;
        ++c.count;
        q = at + 1;
    }
    return c;
}

// A line that may hold the text: its number and its bytes, copied out of the view.
struct CandidateLine {
    LineNumber line;
    int64_t offset;
    int64_t length;
};

// The work on one view, a part of the file mapped into memory. Everything that reads the
// mapped bytes runs inside ReadViewGuarded, so it only fills buffers allocated beforehand.
struct Pass {
    const SearchMatcher* matcher = nullptr;
    int64_t fileLength = 0;
    int64_t overlap = 0;  // bytes a candidate may reach past its start
    int64_t stepBytes = kStepBytes;
    bool record = true;   // false once the result list is full
    // The line end: CR LF, or the one byte LF or CR (`endByte`, 0 for CR LF).
    uint8_t endByte = 0;
    int64_t endLength = 2;
    int64_t nearestLineEnd = kNearestLineEnd;

    // The view: file bytes [viewStart, viewStart + viewLength).
    const uint8_t* view = nullptr;
    int64_t viewStart = 0;
    int64_t viewLength = 0;

    // Carried from view to view.
    int64_t pos = 0;        // the next byte whose CR LF is not yet counted
    int64_t lineStart = 0;  // the start of the current line
    int64_t lineNumber = 1;
    bool lineHasCandidate = false;
    bool finished = false;    // the whole file, or the memory form's last line, is done
    int64_t capacity = LineIndex::kMemoryCapacity;  // lines + 1 the index would keep
    bool overLimit = false;   // the file has more lines than the memory form keeps
    bool cannotTell = false;  // a line the chunk rules would cut, or a UTF-16 file

    // Filled by each view.
    std::unique_ptr<uint32_t[]> pairs;
    std::vector<CandidateLine> candidates;  // reserved beforehand: never grown in a view
    size_t candidateCapacity = 0;
    char* copy = nullptr;  // the candidates' bytes, taken out of the view
    int64_t copied = 0;
    int64_t copyCapacity = 0;

    int64_t NextCandidate(int64_t from, int64_t scanEnd) const
    {
        // Only starts before scanEnd count: the search needs the bytes a candidate there
        // may reach, no more.
        const int64_t reach = std::min(viewLength, scanEnd - viewStart + overlap);
        const qsizetype at = matcher->FindCandidate(reinterpret_cast<const char*>(view),
                                                    qsizetype(reach), qsizetype(from - viewStart));
        if (at < 0)
            return -1;
        const int64_t position = viewStart + at;
        return position < scanEnd ? position : -1;
    }

    void Keep(int64_t start, int64_t end)
    {
        if (record) {
            const int64_t length = end - start;
            if (candidates.size() >= candidateCapacity || copied + length > copyCapacity) {
                cannotTell = true;  // not expected: the buffers hold every line of a view
                return;
            }
            std::memcpy(copy + copied, view + (start - viewStart), size_t(length));
            candidates.push_back({LineNumber(lineNumber), copied, length});
            copied += length;
        }
    }

    // The bytes that start a candidate when they are few (`first`), and CR: the scan
    // visits only these, in one pass. Without them (`eventCount` 0) the scan takes the
    // pairs and the candidates apart.
    std::array<uint8_t, 5> events{};
    int eventCount = 0;
    std::array<bool, 256> first{};
    const std::vector<int>* firstBytes = nullptr;  // FewFirstBytes, empty when NeverFound
    const std::vector<int>* lastBytes = nullptr;

    // One pass over [pos, scanEnd): each CR that starts a pair ends a line, each byte that
    // begins a candidate marks its line. false when the scan has to stop.
    bool ScanTogether(int64_t scanEnd)
    {
        const auto* v = view;
        const auto* chars = reinterpret_cast<const char*>(view);
        auto event = [&](int64_t i) {
            if (first[v[i]] && matcher->MayStartAt(chars, qsizetype(viewLength), qsizetype(i)))
                lineHasCandidate = true;
            if (endByte != 0) {
                if (v[i] != endByte)
                    return true;
            } else if (v[i] != 0x0D || i + 1 >= viewLength || v[i + 1] != 0x0A)
                return true;
            const int64_t cr = viewStart + i;
            if (cr - lineStart > nearestLineEnd) {
                cannotTell = true;
                return false;
            }
            // A candidate may begin at the LF, which is still part of this line.
            if (endByte == 0 && first[0x0A] &&
                matcher->MayStartAt(chars, qsizetype(viewLength), qsizetype(i + 1)))
                lineHasCandidate = true;
            if (lineHasCandidate) {
                Keep(lineStart, cr + endLength);
                lineHasCandidate = false;
            }
            lineStart = cr + endLength;
            if (++lineNumber == capacity) {
                overLimit = lineStart < fileLength;
                finished = true;
                return false;
            }
            return true;
        };
        int64_t from = pos - viewStart;
        const int64_t to = scanEnd - viewStart;
        const auto visit = [&](int64_t until) {
            switch (eventCount) {
            case 1: return ForEachByte<1>(v, from, until, events, event);
            case 2: return ForEachByte<2>(v, from, until, events, event);
            case 3: return ForEachByte<3>(v, from, until, events, event);
            case 4: return ForEachByte<4>(v, from, until, events, event);
            default: return ForEachByte<5>(v, from, until, events, event);
            }
        };
#ifdef KOLBRAN_FILE_SEARCH_AVX2
        if (kFileSearchAvx2) {
            // Whole windows where nothing but line ends happens, each other window byte by
            // byte.
            while (from < to) {
                if (!lineHasCandidate) {
                    LineCount c{lineStart - viewStart, 0, false, endByte};
                    from =
                        (endByte != 0
                             ? CountWindowsAvx2<true>
                             : CountWindowsAvx2<false>)(v, from, to, viewLength, *firstBytes,
                                                        *lastBytes, matcher->PatternBytes(),
                                                        nearestLineEnd,
                                                        capacity - lineNumber, c);
                    if (c.tooFar) {
                        cannotTell = true;
                        return false;
                    }
                    lineNumber += c.lines;
                    lineStart = viewStart + c.lineStart;
                }
                const int64_t until = std::min(to, from + 64);
                if (!visit(until))
                    return false;
                from = until;
            }
            return true;
        }
#endif
        return visit(to);
    }

    void Run()
    {
        const int64_t viewEnd = viewStart + viewLength;
        const int64_t scanEnd = viewEnd == fileLength ? fileLength : viewEnd - overlap;
        if (pos == 0 && fileLength >= 2 && view[0] == 0xFF && view[1] == 0xFE) {
            cannotTell = true;
            return;
        }
        if (eventCount > 0 && pos < scanEnd) {
            if (!ScanTogether(scanEnd))
                return;
            pos = scanEnd;
            if (pos - lineStart > kChunkSize) {
                cannotTell = true;
                return;
            }
        }
        while (pos < scanEnd) {
            const int64_t stepEnd = std::min(scanEnd, pos + stepBytes);
            // The pairs whose CR lies in [pos, stepEnd): the LF may be the byte after.
            const int64_t reach =
                endByte != 0 ? stepEnd - pos : std::min(stepEnd + 1, viewEnd) - pos;
            int64_t candidate = NextCandidate(pos, stepEnd);
            if (candidate < 0 && !lineHasCandidate) {
                // No line here is tested: the line ends are only counted.
                const CrLfCount c = endByte != 0
                                        ? CountEndBytes(view + (pos - viewStart), reach, endByte,
                                                        lineStart - pos, nearestLineEnd)
                                        : CountCrLfPairs(view + (pos - viewStart), reach,
                                                         lineStart - pos, nearestLineEnd);
                if (c.tooFar) {
                    cannotTell = true;
                    return;
                }
                if (lineNumber + c.count < capacity) {
                    lineNumber += c.count;
                    lineStart = pos + c.lastEnd;
                    pos = stepEnd;
                    if (pos - lineStart > kChunkSize) {
                        cannotTell = true;
                        return;
                    }
                    continue;
                }
                // The memory form's last line ends here: found below with its position.
            }
            const int64_t count =
                endByte != 0
                    ? FindLineEndBytes(view + (pos - viewStart), reach, endByte, pairs.get())
                    : FindCrLfPairs(view + (pos - viewStart), reach, pairs.get());
            for (int64_t j = 0; j < count; ++j) {
                const int64_t cr = pos + pairs[size_t(j)];
                if (cr - lineStart > nearestLineEnd) {
                    cannotTell = true;
                    return;
                }
                const int64_t next = cr + endLength;
                if (candidate >= 0 && candidate < next) {
                    lineHasCandidate = true;
                    candidate = NextCandidate(next, stepEnd);
                }
                if (lineHasCandidate) {
                    Keep(lineStart, next);
                    lineHasCandidate = false;
                }
                lineStart = next;
                if (++lineNumber == capacity) {
                    // The memory form keeps 1,000,000 lines; more are left unread.
                    overLimit = next < fileLength;
                    finished = true;
                    return;
                }
            }
            if (candidate >= 0)
                lineHasCandidate = true;
            pos = stepEnd;
            if (pos - lineStart > kChunkSize) {
                // This line runs over a whole chunk.
                cannotTell = true;
                return;
            }
        }
        if (scanEnd < fileLength)
            return;
        // The last line, which has no CR LF: it ends at the end of the file, or before a
        // CR in its last byte, which belongs to no line.
        finished = true;
        const int64_t rest = fileLength - lineStart;
        if (rest >= kChunkSize) {
            cannotTell = true;
            return;
        }
        const int64_t end =
            endByte == 0 && view[fileLength - 1 - viewStart] == 0x0D ? fileLength - 1 : fileLength;
        if (end > lineStart) {
            if (lineHasCandidate)
                Keep(lineStart, end);
            ++lineNumber;
        }
    }

    static void RunGuarded(void* self) { static_cast<Pass*>(self)->Run(); }
};

}  // namespace

std::optional<SearchResults> FindInFileBytes(AppState& state, const QString& path,
                                             const QString& needle, int compareMode,
                                             int64_t viewBytes, TextForm* formRead,
                                             FoundLineBytes* utf8Lines)
{
    if (viewBytes <= 0)
        viewBytes = kViewBytes;
    if (needle.isEmpty() || IsDebugFlag(state.settings, 3) == 1)
        return std::nullopt;
    std::unique_ptr<QFile> file;
    try {
        const FileAttributes attributes = GetFileAttributes(path);
        if (!attributes.exists || attributes.isFolder || attributes.special)
            return std::nullopt;
        file = OpenFile(path, int(QIODevice::ReadOnly | QIODevice::Unbuffered), FileShare::Shared);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
    // The pass knows Shift_JIS and UTF-8 with any line end (and tells UTF-16 by its mark):
    // the other forms are opened and searched.
    const TextForm form = DetectsTextForm(state.settings) ? ReadTextForm(*file, true) : TextForm();
    if (form.encoding != TextEncoding::ShiftJis && form.encoding != TextEncoding::Utf8)
        return std::nullopt;
    const SearchMatcher matcher(needle, compareMode, form.encoding);

    Pass pass;
    pass.matcher = &matcher;
    if (HasNoLineLimit(state.settings))
        pass.capacity = std::numeric_limits<int64_t>::max();
    pass.fileLength = file->size();
    if (form.lineEnd != LineEnd::CrLf) {
        pass.endByte = form.lineEnd == LineEnd::Lf ? 0x0A : 0x0D;
        pass.endLength = 1;
        pass.nearestLineEnd = kChunkSize - 1;
    }
    // Line 1 starts after the mark of UTF-8.
    pass.pos = pass.lineStart = FirstLineStart(form);
    // A character takes at most two bytes in Shift_JIS, three (a pair of UTF-16 units four)
    // in UTF-8.
    pass.overlap = (form.IsUtf8() ? 3 : 2) * int64_t(needle.size()) + 2;
    pass.stepBytes = std::min(kStepBytes, viewBytes);
    pass.pairs = std::make_unique_for_overwrite<uint32_t[]>(size_t(pass.stepBytes + 1));
    // A view starts at the line in progress, at most a chunk before the bytes not yet seen.
    const int64_t capacity = viewBytes + pass.overlap + kChunkSize;
    const auto copy = std::make_unique_for_overwrite<char[]>(size_t(capacity));
    pass.copy = copy.get();
    pass.copyCapacity = capacity;
    pass.candidateCapacity = size_t(capacity / pass.endLength + 2);
    pass.candidates.reserve(pass.candidateCapacity);
    // The one-pass scan where the candidates' first bytes are few, or there are none.
    static const std::vector<int> kNoBytes;
    pass.firstBytes = matcher.NeverFound() ? &kNoBytes : &matcher.FewFirstBytes();
    pass.lastBytes = matcher.NeverFound() ? &kNoBytes : &matcher.FewLastBytes();
    if (matcher.NeverFound() || !matcher.FewFirstBytes().empty()) {
        const uint8_t endEvent = pass.endByte != 0 ? pass.endByte : 0x0D;
        pass.events[size_t(pass.eventCount++)] = endEvent;
        if (!matcher.NeverFound())
            for (const int b : matcher.FewFirstBytes()) {
                pass.first[size_t(b)] = true;
                if (b != endEvent)
                    pass.events[size_t(pass.eventCount++)] = uint8_t(b);
            }
    }

    SearchResults results;
    const bool keepBytes = utf8Lines != nullptr && form.IsUtf8();
    if (keepBytes) {
        utf8Lines->bytes.clear();
        utf8Lines->ends.clear();
    }
    const auto take = [&]() {
        // The found lines in order; the table keeps 65,532 of them, and a 65,534th found
        // line marks it full, as the list does.
        for (const CandidateLine& c : pass.candidates) {
            if (!pass.record)
                break;
            const QByteArrayView bytes(copy.get() + c.offset, c.length);
            QString text;
            if (!keepBytes || !matcher.BytesDecide()) {
                text = DecodeText(form, bytes);
                if (matcher.Find(text) <= 0)
                    continue;
            }
            if (int(results.lines.size()) == kResultTableSize) {
                results.lines.pop_back();
                if (keepBytes) {
                    utf8Lines->ends.pop_back();
                    utf8Lines->bytes.truncate(utf8Lines->ends.empty() ? 0 : utf8Lines->ends.back());
                } else {
                    results.texts.pop_back();
                }
                results.full = true;
                pass.record = false;
                break;
            }
            results.lines.push_back(c.line);
            if (keepBytes) {
                utf8Lines->bytes.append(bytes);
                utf8Lines->ends.push_back(utf8Lines->bytes.size());
            } else {
                results.texts.push_back(std::move(text));
            }
        }
        pass.candidates.clear();
        pass.copied = 0;
    };

    // The file is mapped a few views at a time: each mapping costs calls to the system,
    // whatever its size. A view starts at most a chunk before the bytes not yet seen.
    const int64_t mapBytes = viewBytes * kViewsPerMapping + pass.overlap + kChunkSize;
    std::unique_ptr<FileView> mapping;
    int64_t mappingStart = 0;
    // Beyond one view, the page tables are filled ahead of the scan and dropped behind it on
    // a second thread. (Declared after the mapping: it stops before the mapping goes.)
    std::optional<PageTableWorker> pages;
    if (pass.fileLength > viewBytes)
        pages.emplace();
    // Nothing after the mark: no line holds the text.
    if (pass.pos >= pass.fileLength)
        pass.finished = true;
    while (!pass.finished && pass.fileLength > 0) {
        // The view [lineStart, pos + viewBytes + overlap); another program may cut the file
        // short meanwhile, which the guard catches.
        pass.viewStart = pass.lineStart;
        const int64_t viewEnd = std::min(pass.fileLength, pass.pos + viewBytes + pass.overlap);
        if (!mapping || viewEnd > mappingStart + mapping->Length()) {
            if (pages)
                pages->Wait();
            mapping.reset();
            mappingStart = pass.viewStart;
            const int64_t mappingEnd = std::min(pass.fileLength, pass.viewStart + mapBytes);
            mapping = std::make_unique<FileView>(*file, mappingStart, mappingEnd - mappingStart);
            if (mapping->IsEmpty() || mappingEnd < viewEnd)
                return std::nullopt;
            if (pages)
                pages->Populate(*mapping, 0, viewEnd - mappingStart);
        }
        pass.view = mapping->Data() + (pass.viewStart - mappingStart);
        pass.viewLength = viewEnd - pass.viewStart;
        if (pages)
            pages->Populate(*mapping, viewEnd - mappingStart, viewBytes);  // the next view, ahead
        else
            mapping->Populate(pass.viewStart - mappingStart, pass.viewLength);
        if (!ReadViewGuarded(pass.view, pass.viewLength, Pass::RunGuarded, &pass) ||
            pass.cannotTell)
            return std::nullopt;
        take();
        // The bytes before the next view are done with.
        if (pages)
            pages->Release(*mapping, pass.viewStart - mappingStart, pass.lineStart - pass.viewStart);
        else
            mapping->Release(pass.viewStart - mappingStart, pass.lineStart - pass.viewStart);
    }
    if (file->size() != pass.fileLength)
        return std::nullopt;

    if (pass.overLimit)
        state.prompter.Message(LineLimitMessage(), MsgIcon::Warning);
    if (results.full)
        state.prompter.Message(ResultLimitMessage(), MsgIcon::Information);
    state.settings.SearchListOpen = true;
    results.heading = ResultHeading(needle, qint64(results.lines.size()));
    if (formRead)
        *formRead = form;
    return results;
}

}  // namespace kolbran
