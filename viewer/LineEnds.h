#pragma once

#include <QFile>

#include <cstdint>
#include <memory>

namespace kolbran {

class FileView;
class PageTableWorker;

// The offsets (from `data`) of every CR immediately followed by LF, both inside
// [data, data + length), in order, written to `out`, which has room for length / 2 + 1
// entries. Returns the count. length < 2^32.
int64_t FindCrLfPairs(const uint8_t* data, int64_t length, uint32_t* out);
// The same for a one-byte line end (LF or CR): the offsets of every `byte` in
// [data, data + length); `out` has room for length entries.
int64_t FindLineEndBytes(const uint8_t* data, int64_t length, uint8_t byte, uint32_t* out);

// The CR LF pairs of [data, data + length) counted without their positions, for a pass
// that only needs the line count: how many there are, the offset just after the last one's
// LF (`lineStart` when there is none), and whether some pair's CR lies more than
// `maxDistance` bytes after the end of the pair before it (or after `lineStart`, the
// offset where the line in progress began, which may be negative).
struct CrLfCount {
    int64_t count = 0;
    int64_t lastEnd = 0;
    bool tooFar = false;
};
CrLfCount CountCrLfPairs(const uint8_t* data, int64_t length, int64_t lineStart,
                         int64_t maxDistance);

// The CR LF pairs of a file in file order, found through memory-mapped views a block at a
// time: the fast way for the line scan to find line ends. Only a speed-up: the scan keeps
// its byte-by-byte rules for everything this cannot answer. With `single` (LF or CR) it
// finds that one byte instead, the line end of an LF or CR document; a "pair" is then that
// byte, one byte long.
class CrLfPairs {
public:
    // Pairs from the 0-based position `from` on, in the file open as `file` (a handle of
    // its own is used, so the scan's file stays free for other reads).
    CrLfPairs(const QFile& file, int64_t from, uint8_t single = 0);
    ~CrLfPairs();
    CrLfPairs(const CrLfPairs&) = delete;
    CrLfPairs& operator=(const CrLfPairs&) = delete;

    // The 0-based position of the first pair's CR at or after `position` (positions only
    // grow from call to call), or -1 when there is none or it cannot be told (the file
    // cannot be mapped, or was cut short while it was scanned).
    int64_t Next(int64_t position)
    {
        for (;;) {
            while (cursor_ < count_) {
                const int64_t cr = blockStart_ + pairs_[cursor_];
                if (cr >= position)
                    return cr;
                ++cursor_;
            }
            if (!NextBlock())
                return -1;
        }
    }

    // Follows lines from the 0-based line start `start` while the CR of each line's end lies
    // at most `maxDistance` bytes after the line's start, for at most `room` lines, calling
    // store(next line start) for each. Returns the start reached. The batch form of Next for
    // the scan's common case, kept free of per-line reloads.
    template <class Store>
    int64_t FollowNearLineEnds(int64_t start, int64_t maxDistance, int64_t room, Store&& store)
    {
        while (room > 0) {
            if (cursor_ >= count_ && !NextBlock())
                break;
            const uint32_t* const first = pairs_.get();
            const uint32_t* p = first + cursor_;
            const uint32_t* const end = first + count_;
            const int64_t base = blockStart_;
            for (; p < end && room > 0; ++p) {
                const int64_t cr = base + *p;
                if (cr < start)
                    continue;
                if (cr - start > maxDistance) {
                    cursor_ = p - first;
                    return start;
                }
                start = cr + endLength_;
                store(start);
                --room;
            }
            cursor_ = p - first;
        }
        return start;
    }

    // The bytes searched at a time, and the blocks mapped at a time.
    static constexpr int64_t kBlock = 4 * 1024 * 1024;
    static constexpr int64_t kBlocksPerMapping = 8;

private:
    bool NextBlock();

    QFile file_;
    std::unique_ptr<FileView> mapping_;
    int64_t mappingStart_ = 0;
    bool populate_ = false;  // the mapping's page tables are filled a block at a time
    // Past one block, the page tables are filled ahead of the scan and dropped behind it on
    // a second thread. (Declared after the mapping: it stops before the mapping goes.)
    std::unique_ptr<PageTableWorker> pages_;
    int64_t fileLength_ = 0;
    int64_t nextStart_ = 0;  // the next block's start
    bool done_ = false;
    std::unique_ptr<uint32_t[]> pairs_;
    int64_t count_ = 0;
    int64_t cursor_ = 0;
    int64_t blockStart_ = 0;
    uint8_t single_ = 0;     // the one-byte line end, 0 for CR LF
    int64_t endLength_ = 2;  // the line end's bytes
};

}  // namespace kolbran
