#include "core/LineIndex.h"

#include "core/LargeMemory.h"
#include "core/RuntimeError.h"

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
    std::unique_ptr<FileOffset[]> slots = std::make_unique<FileOffset[]>(kPendingLimit);
    size_t count = 0;
    int64_t pendingFirst = 0;
    QByteArray bytes;  // the block being written, kept from write to write
    mutable std::vector<FileOffset> cache;
    mutable int64_t cacheFirst = 0;

    void WritePending()
    {
        if (count == 0)
            return;
        const qint64 size = qint64(count * kRecordSize);
        const char* data = reinterpret_cast<const char*>(slots.get());
        if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
            bytes.resize(qsizetype(size));
            for (size_t i = 0; i < count; ++i)
                qToLittleEndian<qint64>(slots[i], bytes.data() + i * kRecordSize);
            data = bytes.constData();
        }
        errno = 0;
        if (!file.seek((pendingFirst - 1) * kRecordSize) || file.write(data, size) != size ||
            !file.flush())
            ThrowFileError(file, Err::DiskFull);
        count = 0;
        cache.clear();
    }

    FileOffset Read(int64_t n) const
    {
        if (count > 0 && n >= pendingFirst && n < pendingFirst + int64_t(count))
            return slots[size_t(n - pendingFirst)];
        if (cache.empty() || n < cacheFirst || n >= cacheFirst + int64_t(cache.size())) {
            cache.clear();
            cacheFirst = n;
            QFile& f = const_cast<QFile&>(file);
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
        if (!cache.empty() && n >= cacheFirst && n < cacheFirst + int64_t(cache.size()))
            cache[size_t(n - cacheFirst)] = position;
        if (count > 0 && n >= pendingFirst && n < pendingFirst + int64_t(count)) {
            slots[size_t(n - pendingFirst)] = position;
            return;
        }
        if (count == 0 || n != pendingFirst + int64_t(count) || count >= kPendingLimit) {
            WritePending();
            pendingFirst = n;
        }
        slots[count++] = position;
    }
};

void LineIndex::TakeAppended() const
{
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
    appendAt_ = disk_->slots.get() + disk_->count;
    appendEnd_ = disk_->slots.get() + kPendingLimit;
    appendNext_ = disk_->pendingFirst + int64_t(disk_->count);
}

namespace {

constexpr size_t kTableBytes = size_t(LineIndex::kMemoryCapacity + 1) * sizeof(FileOffset);

// The table in large pages where the system offers them: a few page faults instead of two
// thousand while a large file is indexed; zero pages until an entry is stored.
FileOffset* AllocateTable()
{
    return reinterpret_cast<FileOffset*>(AllocateLarge(kTableBytes, true));
}

}  // namespace

void LineIndex::FreeMemory::operator()(FileOffset* p) const
{
    FreeLarge(reinterpret_cast<unsigned char*>(p), kTableBytes);
}

LineIndex::LineIndex() : memory_(AllocateTable())
{
    if (!memory_)
        throw std::bad_alloc();
}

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
    if (n < 1 || !disk_)
        return 0;
    TakeAppended();
    return disk_->Read(n);
}

void LineIndex::SetOther(int64_t n, FileOffset position)
{
    if (n < 1 || !disk_)
        return;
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
    throw RuntimeError(Err::FileAlreadyExists, dir.filePath(base));
}

void LineIndex::UseMemoryForm()
{
    if (!disk_)
        return;
    std::unique_ptr<Disk> disk = std::move(disk_);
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
    TakeAppended();
    disk_->WritePending();
    OpenAppendSlots();
}

}  // namespace kolbran
