/*
 * Writes output so that a regular target is replaced only by a complete, synced new file. open
 * creates a temporary beside the target, and writeData remembers the first failed write. commit
 * flushes and syncs the temporary, copies the old file's owner and mode, then renames it over the
 * target. Device and FIFO targets are written directly, and other kinds are refused. cancelWriting
 * closes and deletes the temporary while keeping errno, and the destructor runs it for any file
 * that was not committed.
 */
#include "core/OutputFile.h"

#include "core/FileFacade.h"
#include "core/Guards.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolbran {

OutputTarget OutputTargetOf(const QString& path)
{
#ifndef Q_OS_WIN
    struct stat st {};
    // A stat failure such as a missing file counts as Replace, so a new file can be created; stat
    // follows links, so a link to a regular file is Replace too.
    if (::stat(QFile::encodeName(FromNativeSeparators(path)).constData(), &st) != 0)
        return OutputTarget::Replace;
    if (S_ISREG(st.st_mode))
        return OutputTarget::Replace;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        return OutputTarget::Stream;
    return OutputTarget::Refused;
#else
    const QFileInfo info(FromNativeSeparators(path));
    return info.exists() && !info.isFile() ? OutputTarget::Refused : OutputTarget::Replace;
#endif
}

OutputFile::OutputFile(const QString& target) : target_(RewriteTarget(target))
{
    setFileName(FromNativeSeparators(target));
}

OutputFile::~OutputFile()
{
    if (!committed_)
        cancelWriting();
}

bool OutputFile::open(OpenMode mode)
{
    const QString name = fileName();
    switch (OutputTargetOf(target_)) {
    case OutputTarget::Refused:
        // errno is set so callers that read errno see a reason, as they would for a folder.
        errno = EISDIR;
        setErrorString(QStringLiteral("not a regular file"));
        return false;
    case OutputTarget::Stream: return QFile::open(mode | QIODevice::WriteOnly);
    case OutputTarget::Replace: break;
    }
#ifndef Q_OS_WIN
    const QString folder = QFileInfo(FromNativeSeparators(target_)).absolutePath();
    RemoveStaleTemporaries(folder);
    QByteArray pattern =
        QFile::encodeName(folder + u'/' + TemporaryNamePrefix(QStringLiteral(".kolbran-")) +
                          QStringLiteral("XXXXXX"));
    errno = 0;
    // mkostemp writes its unique suffix into pattern itself, and O_CLOEXEC keeps the descriptor
    // from child processes.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // The same open by name fails the same way and sets error() (a read-only folder, a
        // missing one); the target's name stays the one errors show.
        const int saved = errno;
        setFileName(QFile::decodeName(pattern));
        if (QFile::open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            close();
            QFile::remove(QFile::decodeName(pattern));
        }
        setFileName(name);
        errno = saved;
        return false;
    }
    temp_ = QFile::decodeName(pattern);
    if (!QFileInfo::exists(FromNativeSeparators(target_))) {
        // umask can only be read by setting it, so it is set to 0 and put back. A new target then
        // gets 0666 less the mask, as a normal create would, instead of mkostemp's 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // AutoCloseHandle makes the QFile close fd when it is closed.
    if (!QFile::open(fd, mode | QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(pattern.constData());
        temp_.clear();
        return false;
    }
    return true;
#else
    return QFile::open(mode | QIODevice::WriteOnly);
#endif
}

qint64 OutputFile::writeData(const char* data, qint64 length)
{
    if (failed_)
        return -1;
    errno = 0;
    const qint64 n = QFile::writeData(data, length);
    // A short write counts as failed; EIO is used when the system left errno at zero.
    if (n != length) {
        failed_ = true;
        failedErrno_ = errno != 0 ? errno : EIO;
    }
    return n;
}

bool OutputFile::commit()
{
    if (!isOpen())
        return false;
    errno = 0;
    const bool flushed = flush();
    if (!flushed || failed_ || error() != QFileDevice::NoError) {
        // The errno of the first failed write takes precedence over one from the flush.
        const int saved = failed_ ? failedErrno_ : (errno != 0 ? errno : EIO);
        cancelWriting();
        errno = saved;
        return false;
    }
    if (temp_.isEmpty()) {
        // Written straight into a device or FIFO.
        close();
        committed_ = true;
        return error() == QFileDevice::NoError;
    }
    errno = 0;
    // EINVAL and ENOTSUP mean the file cannot be synced on this file system, so the commit goes on
    // without the sync.
    if (!SyncFileData(handle())) {
        const int saved = errno;
        if (saved != EINVAL && saved != ENOTSUP) {
            cancelWriting();
            errno = saved;
            return false;
        }
    }
    close();
    if (error() != QFileDevice::NoError) {
        cancelWriting();
        return false;
    }
    if (QFileInfo::exists(FromNativeSeparators(target_))) {
#ifndef Q_OS_WIN
        struct stat st {};
        const QByteArray native = QFile::encodeName(temp_);
        if (::stat(QFile::encodeName(FromNativeSeparators(target_)).constData(), &st) == 0) {
            if (::chown(native.constData(), st.st_uid, st.st_gid) != 0) {
                // Not this user's to give: the new file stays this user's.
            }
            ::chmod(native.constData(), st.st_mode & 07777);
        }
#endif
    }
    errno = 0;
    // Until this rename the target is untouched, so any earlier failure leaves the old file as it
    // was.
    if (!RenameReplacing(temp_, FromNativeSeparators(target_))) {
        const int saved = errno;
        cancelWriting();
        errno = saved;
        setErrorString(QStringLiteral("rename failed"));
        return false;
    }
    temp_.clear();
    committed_ = true;
    return true;
}

void OutputFile::cancelWriting()
{
    // errno is saved so that close and remove cannot overwrite the error the caller is about to
    // report.
    const int saved = errno;
    if (isOpen())
        close();
    if (!temp_.isEmpty())
        QFile::remove(temp_);
    temp_.clear();
    errno = saved;
}

}  // namespace kolbran
