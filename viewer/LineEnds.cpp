#include "viewer/LineEnds.h"

#include "core/FileView.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#define KOLBRAN_X86_64 1
#include <immintrin.h>
#endif

#if defined(__GNUC__)
#define KOLBRAN_ALWAYS_INLINE __attribute__((always_inline)) inline
#elif defined(_MSC_VER)
#define KOLBRAN_ALWAYS_INLINE __forceinline
#else
#define KOLBRAN_ALWAYS_INLINE inline
#endif

namespace kolbran {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
// Reading this far ahead keeps the memory busy while the bytes at hand are compared; a
// mapped file is otherwise read at the speed of single cache-line misses.
constexpr int64_t kPrefetchDistance = 4096;

inline void Prefetch(const uint8_t* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#elif defined(KOLBRAN_X86_64)
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
#else
    (void)p;
#endif
}

// The pairs of the bytes from `w` on, one at a time: the tail after the wide loop.
int64_t FindPairsBytewise(const uint8_t* data, int64_t w, int64_t length, uint32_t* out, int64_t n)
{
    for (; w + 1 < length; ++w)
        if (data[w] == kCr && data[w + 1] == kLf)
            out[n++] = uint32_t(w);
    return n;
}

// The CRs of each 64 bytes as a bit mask; each CR is then checked for its LF. 65 bytes
// are in reach for every window, so the LF of the last CR is too. A macro rather than a
// template, so that each instruction-set variant gets the mask computed inside its loop.
#define KOLBRAN_FIND_PAIRS_WIDE(CrMask, data, length, out)                                         \
    int64_t n = 0;                                                                                 \
    int64_t w = 0;                                                                                 \
    for (; w + 65 <= length; w += 64) {                                                            \
        Prefetch(data + w + kPrefetchDistance);                                                    \
        uint64_t m = CrMask(data + w);                                                             \
        while (m) {                                                                                \
            const int64_t at = w + std::countr_zero(m);                                            \
            m &= m - 1;                                                                            \
            out[n] = uint32_t(at);                                                                 \
            n += data[at + 1] == kLf;                                                              \
        }                                                                                          \
    }                                                                                              \
    return FindPairsBytewise(data, w, length, out, n)

#ifdef KOLBRAN_X86_64

KOLBRAN_ALWAYS_INLINE uint64_t CrMaskSse2(const uint8_t* p)
{
    const __m128i cr = _mm_set1_epi8(char(kCr));
    const auto part = [&](int k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << (16 * k);
    };
    return part(0) | part(1) | part(2) | part(3);
}

int64_t FindPairsSse2(const uint8_t* data, int64_t length, uint32_t* out)
{
    KOLBRAN_FIND_PAIRS_WIDE(CrMaskSse2, data, length, out);
}

#if defined(__GNUC__)
#define KOLBRAN_AVX2 1

__attribute__((target("avx2"))) KOLBRAN_ALWAYS_INLINE uint64_t CrMaskAvx2(const uint8_t* p)
{
    const __m256i cr = _mm256_set1_epi8(char(kCr));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, cr)))) |
           uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cr)))) << 32;
}

__attribute__((target("avx2"))) int64_t FindPairsAvx2(const uint8_t* data, int64_t length,
                                                      uint32_t* out)
{
    KOLBRAN_FIND_PAIRS_WIDE(CrMaskAvx2, data, length, out);
}
#endif

#else

int64_t FindPairsMemchr(const uint8_t* data, int64_t length, uint32_t* out)
{
    int64_t n = 0;
    const uint8_t* q = data;
    const uint8_t* const last = data + length - 1;  // a CR here has no room for its LF
    while (q < last && (q = static_cast<const uint8_t*>(std::memchr(q, kCr, size_t(last - q))))) {
        if (q[1] == kLf)
            out[n++] = uint32_t(q - data);
        ++q;
    }
    return n;
}

#endif

using FindPairsFunction = int64_t (*)(const uint8_t*, int64_t, uint32_t*);

FindPairsFunction ChooseFindPairs()
{
#if defined(KOLBRAN_AVX2)
    if (__builtin_cpu_supports("avx2"))
        return FindPairsAvx2;
#endif
#if defined(KOLBRAN_X86_64)
    return FindPairsSse2;
#else
    return FindPairsMemchr;
#endif
}

const FindPairsFunction kFindPairs = ChooseFindPairs();

// The pairs of the bytes from `w` on, one at a time: the tail after the wide loop.
void CountPairsBytewise(const uint8_t* data, int64_t w, int64_t length, int64_t maxDistance,
                        CrLfCount& r)
{
    for (; w + 1 < length; ++w)
        if (data[w] == kCr && data[w + 1] == kLf) {
            r.tooFar |= w - r.lastEnd > maxDistance;
            ++r.count;
            r.lastEnd = w + 2;
        }
}

// The pairs of each 64 bytes as a bit mask (the CRs and, one byte further, the LFs); only
// the first and the last pair of a window can be far from the pair before them.
#define KOLBRAN_COUNT_PAIRS_WIDE(ByteMask, data, length, lineStart, maxDistance)                  \
    CrLfCount r;                                                                                   \
    r.lastEnd = lineStart;                                                                         \
    int64_t w = 0;                                                                                 \
    for (; w + 65 <= length; w += 64) {                                                            \
        Prefetch(data + w + kPrefetchDistance);                                                    \
        const uint64_t m = ByteMask(data + w, kCr) & ByteMask(data + w + 1, kLf);                  \
        if (m) {                                                                                   \
            r.tooFar |= w + std::countr_zero(m) - r.lastEnd > maxDistance;                         \
            r.count += std::popcount(m);                                                           \
            r.lastEnd = w + 63 - std::countl_zero(m) + 2;                                          \
        }                                                                                          \
    }                                                                                              \
    CountPairsBytewise(data, w, length, maxDistance, r);                                           \
    return r

#ifdef KOLBRAN_X86_64

KOLBRAN_ALWAYS_INLINE uint64_t ByteMaskSse2(const uint8_t* p, uint8_t byte)
{
    const __m128i b = _mm_set1_epi8(char(byte));
    const auto part = [&](int k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, b)))) << (16 * k);
    };
    return part(0) | part(1) | part(2) | part(3);
}

CrLfCount CountPairsSse2(const uint8_t* data, int64_t length, int64_t lineStart,
                         int64_t maxDistance)
{
    KOLBRAN_COUNT_PAIRS_WIDE(ByteMaskSse2, data, length, lineStart, maxDistance);
}

#if defined(KOLBRAN_AVX2)
__attribute__((target("avx2"))) KOLBRAN_ALWAYS_INLINE uint64_t ByteMaskAvx2(const uint8_t* p,
                                                                           uint8_t byte)
{
    const __m256i b = _mm256_set1_epi8(char(byte));
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, b)))) |
           uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(y, b)))) << 32;
}

__attribute__((target("avx2,popcnt,lzcnt,bmi"))) CrLfCount
CountPairsAvx2(const uint8_t* data, int64_t length, int64_t lineStart, int64_t maxDistance)
{
    KOLBRAN_COUNT_PAIRS_WIDE(ByteMaskAvx2, data, length, lineStart, maxDistance);
}
#endif

#else

CrLfCount CountPairsBytes(const uint8_t* data, int64_t length, int64_t lineStart,
                          int64_t maxDistance)
{
    CrLfCount r;
    r.lastEnd = lineStart;
    CountPairsBytewise(data, 0, length, maxDistance, r);
    return r;
}

#endif

using CountPairsFunction = CrLfCount (*)(const uint8_t*, int64_t, int64_t, int64_t);

CountPairsFunction ChooseCountPairs()
{
#if defined(KOLBRAN_AVX2)
    // Every processor with AVX2 also has LZCNT (clang does not know the "abm" name).
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
        __builtin_cpu_supports("bmi"))
        return CountPairsAvx2;
#endif
#if defined(KOLBRAN_X86_64)
    return CountPairsSse2;
#else
    return CountPairsBytes;
#endif
}

const CountPairsFunction kCountPairs = ChooseCountPairs();

// Every position of one byte (an LF or CR line end), 64 bytes at a time.
#define KOLBRAN_FIND_BYTES_WIDE(ByteMask, data, length, byte, out)                                 \
    int64_t n = 0;                                                                                 \
    int64_t w = 0;                                                                                 \
    for (; w + 64 <= length; w += 64) {                                                            \
        Prefetch(data + w + kPrefetchDistance);                                                    \
        uint64_t m = ByteMask(data + w, byte);                                                     \
        while (m) {                                                                                \
            out[n++] = uint32_t(w + std::countr_zero(m));                                          \
            m &= m - 1;                                                                            \
        }                                                                                          \
    }                                                                                              \
    for (; w < length; ++w)                                                                        \
        if (data[w] == byte)                                                                       \
            out[n++] = uint32_t(w);                                                                \
    return n

#ifdef KOLBRAN_X86_64
int64_t FindBytesSse2(const uint8_t* data, int64_t length, uint8_t byte, uint32_t* out)
{
    KOLBRAN_FIND_BYTES_WIDE(ByteMaskSse2, data, length, byte, out);
}
#if defined(KOLBRAN_AVX2)
__attribute__((target("avx2,bmi"))) int64_t FindBytesAvx2(const uint8_t* data, int64_t length,
                                                          uint8_t byte, uint32_t* out)
{
    KOLBRAN_FIND_BYTES_WIDE(ByteMaskAvx2, data, length, byte, out);
}
#endif
#else
int64_t FindBytesMemchr(const uint8_t* data, int64_t length, uint8_t byte, uint32_t* out)
{
    int64_t n = 0;
    const uint8_t* q = data;
    const uint8_t* const end = data + length;
    while (q < end && (q = static_cast<const uint8_t*>(std::memchr(q, byte, size_t(end - q))))) {
        out[n++] = uint32_t(q - data);
        ++q;
    }
    return n;
}
#endif

using FindBytesFunction = int64_t (*)(const uint8_t*, int64_t, uint8_t, uint32_t*);

FindBytesFunction ChooseFindBytes()
{
#if defined(KOLBRAN_AVX2)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi"))
        return FindBytesAvx2;
#endif
#if defined(KOLBRAN_X86_64)
    return FindBytesSse2;
#else
    return FindBytesMemchr;
#endif
}

const FindBytesFunction kFindBytes = ChooseFindBytes();

struct BlockRead {
    const uint8_t* data;
    int64_t length;
    uint32_t* out;
    int64_t count;
    uint8_t single;  // the one-byte line end, 0 for CR LF pairs
};

void ReadBlock(void* context)
{
    auto* r = static_cast<BlockRead*>(context);
    r->count = r->single != 0 ? kFindBytes(r->data, r->length, r->single, r->out)
                              : kFindPairs(r->data, r->length, r->out);
}

}  // namespace

int64_t FindCrLfPairs(const uint8_t* data, int64_t length, uint32_t* out)
{
    return kFindPairs(data, length, out);
}

int64_t FindLineEndBytes(const uint8_t* data, int64_t length, uint8_t byte, uint32_t* out)
{
    return kFindBytes(data, length, byte, out);
}

CrLfCount CountCrLfPairs(const uint8_t* data, int64_t length, int64_t lineStart,
                         int64_t maxDistance)
{
    return kCountPairs(data, length, lineStart, maxDistance);
}

CrLfPairs::CrLfPairs(const QFile& file, int64_t from, uint8_t single)
    : file_(file.fileName()), nextStart_(from), single_(single), endLength_(single != 0 ? 1 : 2)
{
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        done_ = true;
        return;
    }
    fileLength_ = file_.size();
    if (fileLength_ - from > kBlock)
        pages_ = std::make_unique<PageTableWorker>();
}

CrLfPairs::~CrLfPairs() = default;

bool CrLfPairs::NextBlock()
{
    count_ = 0;
    cursor_ = 0;
    if (done_ || nextStart_ >= fileLength_ - (single_ != 0 ? 0 : 1)) {
        done_ = true;
        return false;
    }
    // One byte more than the block, so that the LF of a CR in its last byte is seen.
    const int64_t start = nextStart_;
    const int64_t length = std::min(kBlock + 1, fileLength_ - start);
    if (mapping_ && blockStart_ >= mappingStart_) {
        // The block read last is done with.
        if (pages_)
            pages_->Release(*mapping_, blockStart_ - mappingStart_, start - blockStart_);
        else
            mapping_->Release(blockStart_ - mappingStart_, start - blockStart_);
    }
    if (!mapping_ || start + length > mappingStart_ + mapping_->Length()) {
        // A mapping costs a call to the system whatever its size: several blocks at a time.
        if (pages_)
            pages_->Wait();
        mapping_.reset();
        mappingStart_ = start;
        const int64_t mappingLength = std::min(kBlocksPerMapping * kBlock + 1, fileLength_ - start);
        mapping_ = std::make_unique<FileView>(file_, start, mappingLength);
        if (mapping_->IsEmpty()) {
            done_ = true;
            return false;
        }
        // Filling a block's page tables at once saves a fault every few pages, but only where
        // the bytes are in memory already: on a file that is still on disk it would wait for
        // the whole block before its scan begins.
        populate_ = mapping_->IsLikelyResident();
        if (!populate_) {
#if defined(Q_OS_UNIX) && defined(POSIX_FADV_WILLNEED)
            // Faults alone read the file a little at a time, each read waited for: the
            // system is asked for this mapping and the next at once, to read while the scan
            // goes on.
            posix_fadvise(file_.handle(), off_t(start), off_t(2 * mappingLength),
                          POSIX_FADV_WILLNEED);
#endif
        }
    }
    if (populate_ && pages_) {
        // On the worker's thread: this block (at once, where the scan has not got to it
        // first) and the next, so that it is ready when the scan comes to it.
        if (start == mappingStart_)
            pages_->Populate(*mapping_, 0, length);
        pages_->Populate(*mapping_, start - mappingStart_ + kBlock, kBlock + 1);
    } else if (populate_) {
        mapping_->Populate(start - mappingStart_, length);
    }
    const uint8_t* data = mapping_->Data() + (start - mappingStart_);
    if (!pairs_)
        pairs_ = std::make_unique_for_overwrite<uint32_t[]>(
            size_t(single_ != 0 ? kBlock : kBlock / 2 + 1));
    // A one-byte line end in the byte after the block is the next block's.
    BlockRead read{data, single_ != 0 ? std::min(kBlock, length) : length, pairs_.get(), 0,
                   single_};
    if (!ReadViewGuarded(data, length, ReadBlock, &read)) {
        // The file was cut short: nothing more is told; the scan reads what is left.
        done_ = true;
        return false;
    }
    blockStart_ = start;
    count_ = read.count;
    nextStart_ = start + std::min(kBlock, length);
    return true;
}

}  // namespace kolbran
