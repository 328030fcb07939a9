#pragma once

#include <QFile>
#include <QString>

namespace kolbran {

// How an output name is written.
enum class OutputTarget {
    Replace,  // missing or a regular file (or a link to one): a new file takes its name
    Stream,   // an existing character device or FIFO (-o /dev/stdout): written into directly
    Refused,  // a folder, socket or other entry: never written, renamed over or deleted
};
OutputTarget OutputTargetOf(const QString& path);

// An output file written the way every writer must: for a Replace target, into a new file
// beside the file the name leads to (a link's target) that takes its place only at commit()
// (synced first, keeping the old file's mode, owner and group); for a Stream target, straight
// into it. Uncommitted, the new file is deleted and the old one stays. fileName() is the
// target's name, so errors name it.
class OutputFile final : public QFile {
public:
    explicit OutputFile(const QString& target);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    using QFile::open;
    // Write modes only; false (error() set, errno telling why) when it cannot be opened or the
    // target is Refused.
    bool open(OpenMode mode) override;
    // The complete new content takes the target's name. False on any failure (the new file
    // deleted, the old one as it was).
    bool commit();
    // Drops what was written (the old file stays).
    void cancelWriting();

protected:
    // A failed or short write stays failed: a later write that fits a buffer must not hide
    // it (QPdfWriter and others do not look at what write() returns).
    qint64 writeData(const char* data, qint64 length) override;

private:
    bool failed_ = false;
    int failedErrno_ = 0;
    QString target_;  // the file replaced: a link resolved
    QString temp_;    // the new file's name while it is written (empty: direct or none)
    bool committed_ = false;
};

}  // namespace kolbran
