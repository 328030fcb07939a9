#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QFile;

namespace kolbran {

// 1-based line numbers (lines from 1) and 1-based byte positions (bytes from 1). Both are
// 64-bit: a log may hold more than 2^31 lines.
using LineNumber = int64_t;
using FileOffset = int64_t;

struct ViewerSettings;

// The setting "行数の制限なし": on unless the user unchecked it. It is kept in the record's
// reserved byte 143 ("0" off, blank or anything else on), so that the settings files of a
// user who leaves it on keep their bytes. Off, the memory form keeps 1,000,000 lines.
bool HasNoLineLimit(const ViewerSettings& settings);
void SetNoLineLimit(ViewerSettings& settings, bool on);

// Entries 1, 2, … of nondecreasing positions held compactly: blocks of 64 entries, each with
// the 64-bit position of its first entry and 16-bit distances from it (a block whose lines
// span 64 KiB or more holds 32-bit distances, and one whose entries do not rise, whole
// positions). A log of lines under 1 KiB costs 2.25 bytes a line; Get is a few loads.
class CompactLineStarts {
public:
    static constexpr int kBlockBits = 6;
    static constexpr int64_t kBlockSize = int64_t(1) << kBlockBits;

    CompactLineStarts() = default;
    CompactLineStarts(const CompactLineStarts&) = delete;
    CompactLineStarts& operator=(const CompactLineStarts&) = delete;

    // Entry n; 0 for an entry never stored.
    FileOffset Get(int64_t n) const
    {
        const uint64_t i = uint64_t(n - 1);
        if (n < 1 || int64_t(i) >= size_)
            return 0;
        const Block& b = blocks_[size_t(i >> kBlockBits)];
        const size_t k = size_t(i & (kBlockSize - 1));
        switch (b.width) {
        case 2: return b.base + narrow_[size_t(i >> kPageBits)][size_t(i & (kPageEntries - 1))];
        case 4: return b.base + (*wide_[b.slot])[k];
        default: return (*whole_[b.slot])[k];
        }
    }
    // Stores entry n; entries between the last stored and n read 0.
    void Set(int64_t n, FileOffset position)
    {
        const int64_t i = n - 1;
        if (i == size_ && (i & (kBlockSize - 1)) != 0) {
            const Block& b = blocks_.back();
            const uint64_t d = uint64_t(position - b.base);
            if (b.width == 2 && position >= b.base && d <= 0xFFFF) {
                narrow_[size_t(i >> kPageBits)][size_t(i & (kPageEntries - 1))] = uint16_t(d);
                ++size_;
                return;
            }
        }
        SetOther(n, position);
    }
    // The entries held: 1..Size().
    int64_t Size() const { return size_; }
    // Forgets every entry and gives the memory back.
    void Clear();
    // The bytes the entries take.
    size_t MemoryBytes() const;

private:
    static constexpr int kPageBits = 16;  // entries of a page of 16-bit distances
    static constexpr int64_t kPageEntries = int64_t(1) << kPageBits;

    struct Block {
        FileOffset base = 0;
        uint32_t slot = 0;  // the block's place among the wide or whole blocks
        uint8_t width = 2;  // bytes a distance: 2 or 4; 8 holds whole positions
    };
    void SetOther(int64_t n, FileOffset position);
    void Store(int64_t i, FileOffset position);
    void Widen(Block& b, int64_t blockIndex, uint8_t width);

    int64_t size_ = 0;
    std::vector<Block> blocks_;
    std::vector<std::unique_ptr<uint16_t[]>> narrow_;  // pages of kPageEntries distances
    std::vector<std::unique_ptr<std::array<uint32_t, kBlockSize>>> wide_;
    std::vector<std::unique_ptr<std::array<FileOffset, kBlockSize>>> whole_;
};

// The 1-based byte position of every line start; entry LineCount + 1 is the end position.
// Memory form: the compact line starts above, without a line limit, or keeping entries
// 1..1,000,001 (1,000,000 lines and their end) while the limit is on. Disk form: a
// temporary file of 8-byte little-endian records (record n holds entry n) without a line
// limit, deleted when the index goes back to the memory form or is destroyed.
class LineIndex {
public:
    static constexpr int64_t kMemoryCapacity = 1'000'001;  // entries 1..1,000,001
    static constexpr int64_t kMaxMemoryLines = kMemoryCapacity - 1;

    LineIndex();
    ~LineIndex();
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;

    // Entry n; 0 for an entry never stored (or outside the memory form's capacity).
    FileOffset Get(int64_t n) const
    {
        if (!disk_)
            return memory_.Get(n);
        return GetOther(n);
    }
    // Stores entry n. In the memory form with the line limit entries beyond the capacity are
    // dropped; in the disk form a failed write throws RuntimeError.
    void Set(int64_t n, FileOffset position)
    {
        if (!disk_) {
            if (n >= 1 && (!limited_ || n <= kMemoryCapacity))
                memory_.Set(n, position);
        } else if (n == appendNext_ && appendAt_ != appendEnd_) {
            // The disk form's common case, the entry after the pending ones: stored here.
            *appendAt_++ = position;
            ++appendNext_;
        } else {
            SetOther(n, position);
        }
    }

    class Appender;

    bool UsesDisk() const { return disk_ != nullptr; }
    // true while the memory form keeps 1,000,000 lines only.
    bool HasLineLimit() const { return !UsesDisk() && limited_; }
    // Whether the memory form keeps 1,000,000 lines only (the default) or any number.
    void SetLineLimit(bool on) { limited_ = on; }
    // Empties the memory form and gives its memory back.
    void ClearMemory() { memory_.Clear(); }
    // The bytes of memory the memory form's entries take.
    size_t MemoryBytes() const { return memory_.MemoryBytes(); }
    // Switches to the disk form, creating a new temporary index file with a unique name
    // in `folder` unless one is already in use. Throws RuntimeError when it cannot be made.
    void UseDiskForm(const QString& folder);
    // Back to the memory form; the temporary index file is closed and deleted.
    void UseMemoryForm();
    // The temporary index file; empty in the memory form.
    QString DiskFilePath() const;
    // Writes pending disk entries to the file (Get sees them either way).
    void Flush();

private:
    FileOffset GetOther(int64_t n) const;
    void SetOther(int64_t n, FileOffset position);
    // The entries stored through the append slots are handed to the disk form before it is
    // used, and the slots set again after it.
    void TakeAppended() const;
    void OpenAppendSlots();

    struct Disk;
    CompactLineStarts memory_;
    bool limited_ = true;
    std::unique_ptr<Disk> disk_;
    // The disk form's free pending slots [appendAt_, appendEnd_) and the entry the first
    // of them takes (-1: none).
    FileOffset* appendAt_ = nullptr;
    FileOffset* appendEnd_ = nullptr;
    int64_t appendNext_ = -1;
};

// Stores entries n, n + 1, … in order straight into the index's storage where it can (Set
// takes the others): for a scan that stores an entry per line. The entries are handed over
// when the appender goes; meanwhile only the appender stores entries.
class LineIndex::Appender {
public:
    Appender(LineIndex& index, int64_t next) : index_(index), next_(next) { Open(); }
    ~Appender() { Close(); }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    void Add(FileOffset position)
    {
        if (!index_.disk_) {
            index_.Set(next_++, position);
            return;
        }
        if (at_ != end_) {
            *at_++ = position;
            ++next_;
            return;
        }
        Close();
        index_.Set(next_++, position);
        Open();
    }

private:
    void Open()
    {
        at_ = end_ = nullptr;
        if (index_.disk_ && next_ == index_.appendNext_) {
            at_ = index_.appendAt_;
            end_ = index_.appendEnd_;
        }
    }
    void Close()
    {
        if (index_.disk_ && at_ && next_ != index_.appendNext_) {
            index_.appendAt_ = at_;
            index_.appendNext_ = next_;
        }
    }

    LineIndex& index_;
    int64_t next_;
    FileOffset* at_ = nullptr;
    FileOffset* end_ = nullptr;
};

}  // namespace kolbran
