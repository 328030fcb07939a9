/*
 * Keeps the start position of each line. In memory it is compact: a base for every 64 entries plus
 * 16-, 32- or 64-bit values. On disk it is a temporary file of 8-byte records. The disk form
 * gathers sequentially stored entries into a pending block of up to 8192 slots, writes each block
 * in one go, and reads through a 512-entry cache. LineIndex::Set and Appender write straight into
 * free pending slots through appendAt_. TakeAppended must run before the Disk is used, to count
 * those writes, and OpenAppendSlots after it, to hand the slots out again.
 */
#include "core/LineIndex.h"

#include "core/RuntimeError.h"
#include "core/ViewerSettings.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTime>
#include <QtEndian>

#include <cerrno>
#include <new>

namespace kolbran {

namespace {
constexpr int64_t kRecordSize = 8;
constexpr size_t kPendingLimit = 8192;  // entries written in one go
constexpr int64_t kCachePage = 512;     // entries read in one go
}  // namespace

// The disk form: sequential stores are gathered and written in blocks, and reads go
// through a one-page cache, so that indexing and screen reads stay block-sized. The
// pending entries are pendingFirst, pendingFirst + 1, … in slots [0, count).
struct LineIndex::Disk {
    QFile file;
    // Pending entries are in host byte order; on little-endian hosts they are written straight
    // from here.
    std::unique_ptr<FileOffset[]> slots = std::make_unique<FileOffset[]>(kPendingLimit);
    size_t count = 0;
    int64_t pendingFirst = 0;
    QByteArray bytes;  // the block being written, kept from write to write
    // Mutable so that const Read can fill it. It is cleared after each block write, so it never
    // holds records older than that write.
    mutable std::vector<FileOffset> cache;
    mutable int64_t cacheFirst = 0;

    void WritePending()
    {
        if (count == 0)
            return;
        // A full block of 8192 entries is one 64 KiB write starting at byte (pendingFirst − 1) ×
        // 8.
        const qint64 size = qint64(count * kRecordSize);
        const char* data = reinterpret_cast<const char*>(slots.get());
        if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
            bytes.resize(qsizetype(size));
            for (size_t i = 0; i < count; ++i)
                qToLittleEndian<qint64>(slots[i], bytes.data() + i * kRecordSize);
            data = bytes.constData();
        }
        // errno is reset so that a nonzero value afterwards comes from these calls.
        errno = 0;
        if (!file.seek((pendingFirst - 1) * kRecordSize) || file.write(data, size) != size ||
            !file.flush())
            ThrowFileError(file, Err::DiskFull);
        // Reset only after a successful write; on a throw the pending entries stay.
        count = 0;
        cache.clear();
    }

    FileOffset Read(int64_t n) const
    {
        // Pending entries are newer than the file, so they are looked up first.
        if (count > 0 && n >= pendingFirst && n < pendingFirst + int64_t(count))
            return slots[size_t(n - pendingFirst)];
        if (cache.empty() || n < cacheFirst || n >= cacheFirst + int64_t(cache.size())) {
            cache.clear();
            cacheFirst = n;
            QFile& f = const_cast<QFile&>(file);
            // A record that cannot be reached, or lies past the end of the file, reads 0, as an
            // unstored entry does in the memory form.
            if (!f.seek((n - 1) * kRecordSize))
                return 0;
            const QByteArray read = f.read(kCachePage * kRecordSize);
            const qsizetype entries = read.size() / kRecordSize;
            if (entries == 0)
                return 0;
            cache.resize(size_t(entries));
            for (qsizetype i = 0; i < entries; ++i)
                cache[size_t(i)] = qFromLittleEndian<qint64>(read.constData() + i * kRecordSize);
        }
        return cache[size_t(n - cacheFirst)];
    }

    void Write(int64_t n, FileOffset position)
    {
        // Keeps any cached copy in step, because the cache is not refilled until a miss.
        if (!cache.empty() && n >= cacheFirst && n < cacheFirst + int64_t(cache.size()))
            cache[size_t(n - cacheFirst)] = position;
        if (count > 0 && n >= pendingFirst && n < pendingFirst + int64_t(count)) {
            slots[size_t(n - pendingFirst)] = position;
            return;
        }
        // A new block starts when none is pending, when n does not follow the last pending entry,
        // or when all 8192 slots are full; the old block is written first. With 10..19 pending, n
        // = 25 writes 10..19 and starts a block at 25.
        if (count == 0 || n != pendingFirst + int64_t(count) || count >= kPendingLimit) {
            WritePending();
            pendingFirst = n;
        }
        slots[count++] = position;
    }
};

void LineIndex::TakeAppended() const
{
    // count comes from the append pointer, because inline Set and Appender move appendAt_ without
    // touching count.
    if (disk_ && appendAt_)
        disk_->count = size_t(appendAt_ - disk_->slots.get());
}

void LineIndex::OpenAppendSlots()
{
    if (!disk_ || disk_->count == 0) {
        // The first entry of a block goes through Write, which says where the block starts.
        appendAt_ = appendEnd_ = nullptr;
        appendNext_ = -1;
        return;
    }
    // Free slots run from after the pending entries to the end of the array; the first of them
    // takes entry pendingFirst + count.
    appendAt_ = disk_->slots.get() + disk_->count;
    appendEnd_ = disk_->slots.get() + kPendingLimit;
    appendNext_ = disk_->pendingFirst + int64_t(disk_->count);
}

bool HasNoLineLimit(const ViewerSettings& settings)
{
    // Index 1 of the reserved string: a missing character or anything but '0' means no limit.
    return settings.Reserved142.size() < 2 || settings.Reserved142[1] != u'0';
}

void SetNoLineLimit(ViewerSettings& settings, bool on)
{
    QString r = settings.Reserved142.leftJustified(2, u' ', true);
    // Blank means on and '0' means off; a shorter string is padded with spaces first.
    r[1] = on ? u' ' : u'0';
    settings.Reserved142 = r;
}

void CompactLineStarts::Clear()
{
    size_ = 0;
    // Swapping with empty vectors gives back their capacity, which clear() would keep.
    std::vector<Block>().swap(blocks_);
    std::vector<std::unique_ptr<uint16_t[]>>().swap(narrow_);
    std::vector<std::unique_ptr<std::array<uint32_t, kBlockSize>>>().swap(wide_);
    std::vector<std::unique_ptr<std::array<FileOffset, kBlockSize>>>().swap(whole_);
}

size_t CompactLineStarts::MemoryBytes() const
{
    // Counts whole narrow pages of 65,536 entries even when only partly used, every wide or whole
    // array, and the capacity of the four vectors.
    return blocks_.capacity() * sizeof(Block) + narrow_.size() * kPageEntries * sizeof(uint16_t) +
           wide_.size() * sizeof(std::array<uint32_t, kBlockSize>) +
           whole_.size() * sizeof(std::array<FileOffset, kBlockSize>) +
           (narrow_.capacity() + wide_.capacity() + whole_.capacity()) * sizeof(void*);
}

void CompactLineStarts::SetOther(int64_t n, FileOffset position)
{
    // n of 0 or below is ignored.
    if (n < 1)
        return;
    // Entries skipped over read 0, as entries never stored do.
    while (size_ < n - 1)
        Store(size_, 0);
    Store(n - 1, position);
}

void CompactLineStarts::Store(int64_t i, FileOffset position)
{
    // i is 0-based: entry n is i = n − 1.
    const int64_t blockIndex = i >> kBlockBits;
    if (i >= size_) {
        // i is size_: the entry after the last.
        if ((i & (kBlockSize - 1)) == 0) {
            if (size_t(blockIndex) == blocks_.size())
                blocks_.push_back(Block{position, 0, 2});
            if (size_t(i >> kPageBits) == narrow_.size())
                narrow_.push_back(std::make_unique<uint16_t[]>(size_t(kPageEntries)));
        }
        ++size_;
    }
    Block& b = blocks_[size_t(blockIndex)];
    const size_t k = size_t(i & (kBlockSize - 1));
    const bool rises = position >= b.base;
    const uint64_t d = uint64_t(position - b.base);
    // With base 1, position 70,001 gives d = 70,000, over 0xFFFF, so the block moves to 4 bytes. A
    // position below the base does not rise and goes straight to whole positions.
    if (b.width == 2 && !(rises && d <= 0xFFFF))
        Widen(b, blockIndex, rises && d <= 0xFFFF'FFFFu ? 4 : 8);
    else if (b.width == 4 && !(rises && d <= 0xFFFF'FFFFu))
        Widen(b, blockIndex, 8);
    switch (b.width) {
    case 2: narrow_[size_t(i >> kPageBits)][size_t(i & (kPageEntries - 1))] = uint16_t(d); break;
    case 4: (*wide_[b.slot])[k] = uint32_t(d); break;
    default: (*whole_[b.slot])[k] = position; break;
    }
}

void CompactLineStarts::Widen(Block& b, int64_t blockIndex, uint8_t width)
{
    // The block's entries so far are moved to the wider form; its narrow slots stay unused.
    std::array<FileOffset, kBlockSize> values{};
    // The old values are read through Get before b.width changes, so they come from the old form.
    const int64_t first = blockIndex << kBlockBits;
    for (int64_t k = 0; k < kBlockSize && first + k < size_; ++k)
        values[size_t(k)] = Get(first + k + 1);
    if (width == 4) {
        auto slots = std::make_unique<std::array<uint32_t, kBlockSize>>();
        for (size_t k = 0; k < size_t(kBlockSize); ++k)
            (*slots)[k] = uint32_t(values[k] - b.base);
        wide_.push_back(std::move(slots));
        b.slot = uint32_t(wide_.size() - 1);
    } else {
        whole_.push_back(std::make_unique<std::array<FileOffset, kBlockSize>>(values));
        // A block that widens from 4 to 8 keeps its earlier wide array, and that array is still
        // counted by MemoryBytes.
        b.slot = uint32_t(whole_.size() - 1);
    }
    b.width = width;
}

LineIndex::LineIndex() = default;

LineIndex::~LineIndex()
{
    try {
        UseMemoryForm();
    } catch (...) {
        // Shutting down: a file that cannot be removed is left behind.
    }
}

FileOffset LineIndex::GetOther(int64_t n) const
{
    // Entries of 0 or below read 0.
    if (n < 1 || !disk_)
        return 0;
    TakeAppended();
    return disk_->Read(n);
}

void LineIndex::SetOther(int64_t n, FileOffset position)
{
    if (n < 1 || !disk_)
        return;
    // TakeAppended comes first because Write compares against count. OpenAppendSlots comes after
    // because Write may have written a block and started a new one at n.
    TakeAppended();
    disk_->Write(n, position);
    OpenAppendSlots();
}

void LineIndex::UseDiskForm(const QString& folder)
{
    if (disk_)
        return;
    auto disk = std::make_unique<Disk>();
    // Named by the seconds since midnight followed by "F"; a suffix keeps it unique when
    // another instance made the same name.
    const QString base =
        QString::number(QTime::currentTime().msecsSinceStartOfDay() / 1000) + QStringLiteral("F");
    const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
    // At 13:05:09 the base is "47109F", then "47109F-1" and so on. NewOnly fails on an existing
    // name, so the next suffix is tried; any other failure throws at once.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = attempt == 0 ? base : base + u'-' + QString::number(attempt);
        disk->file.setFileName(dir.filePath(name));
        errno = 0;
        if (disk->file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            disk_ = std::move(disk);
            OpenAppendSlots();
            return;
        }
        if (disk->file.exists())
            continue;
        ThrowFileError(disk->file, Err::PathFileAccess);
    }
    // All 1,000 names were already taken.
    throw RuntimeError(Err::FileAlreadyExists, dir.filePath(base));
}

void LineIndex::UseMemoryForm()
{
    if (!disk_)
        return;
    std::unique_ptr<Disk> disk = std::move(disk_);
    // The slots are cleared before the Disk is freed at the end of scope, so no pointer into it is
    // left. Pending entries are dropped, not written.
    appendAt_ = appendEnd_ = nullptr;
    appendNext_ = -1;
    disk->count = 0;
    disk->file.close();
    disk->file.remove();
}

QString LineIndex::DiskFilePath() const
{
    return disk_ ? disk_->file.fileName() : QString();
}

void LineIndex::Flush()
{
    if (!disk_)
        return;
    // WritePending sets count to 0, so OpenAppendSlots afterwards opens no slots until a Write
    // starts a block.
    TakeAppended();
    disk_->WritePending();
    OpenAppendSlots();
}

}  // namespace kolbran
