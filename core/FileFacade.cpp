/*
 * Gives the program one set of file-system calls that behave alike on Windows and POSIX:
 * attributes, file identity, opening with locks, path splitting and joining, atomic replacement
 * and flushing to disk. On POSIX, incoming paths pass through FromNativeSeparators first, so a "\"
 * typed by a user acts as a separator. The write-back and sync calls serve a replace-by-rename
 * sequence: StartWriteBack while a file is written, SyncFile or SyncFiles on the complete file,
 * then RenameReplacing onto the target.
 */
#include "core/FileFacade.h"

#include "core/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

namespace kolbran {

FileAttributes GetFileAttributes(const QString& path)
{
    FileAttributes a;
    // An empty path gives the default attributes (exists false, permissions -1) without asking the
    // file system.
    if (path.isEmpty())
        return a;
    const QFileInfo info(FromNativeSeparators(path));
#ifdef Q_OS_WIN
    if (!info.exists())
        return a;
    a.exists = true;
    a.isFolder = info.isDir();
    // When this call fails, the four attribute flags stay false while exists and isFolder keep
    // what QFileInfo found.
    const DWORD attr = ::GetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(info.absoluteFilePath()).utf16()));
    if (attr != INVALID_FILE_ATTRIBUTES) {
        a.readOnly = attr & FILE_ATTRIBUTE_READONLY;
        a.hidden = attr & FILE_ATTRIBUTE_HIDDEN;
        a.system = attr & FILE_ATTRIBUTE_SYSTEM;
        a.archive = attr & FILE_ATTRIBUTE_ARCHIVE;
    }
#else
    // One stat answers existence, kind and mode (links followed, as the file is opened).
    const QByteArray native = QFile::encodeName(FromNativeSeparators(path));
    struct stat st {};
    // A missing entry or a broken link makes stat fail, which leaves the default attributes.
    if (::stat(native.constData(), &st) != 0)
        return a;
    a.exists = true;
    a.isFolder = S_ISDIR(st.st_mode);
    a.permissions = int(st.st_mode & 0777);
    // Hidden follows the dot-name rule here, since POSIX has no hidden attribute.
    a.hidden = info.fileName().startsWith(u'.');
    if (!a.isFolder) {
        // No write bit is the read-only attribute, also for root, whom access() lets write.
        a.readOnly = (st.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0;
        // Anything that is not a regular file after links are followed counts as special, such as
        // a FIFO, socket or device; folders skip this test because isFolder already marks them.
        a.special = !S_ISREG(st.st_mode);
    }
#endif
    return a;
}

bool IsFolder(const QString& path)
{
    // A missing path gives false.
    return GetFileAttributes(path).isFolder;
}

bool FileExists(const QString& path)
{
    const FileAttributes a = GetFileAttributes(path);
    return a.exists && !a.isFolder;
}

#ifdef Q_OS_WIN
namespace {
// An invalid handle or a failed query gives the default identity, for which Known() is false. The
// file index is built from its two 32-bit halves; masking with INT64_MAX clears the top bit, so
// the node is never negative and Known() holds for every answered query.
FileIdentity IdentityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info))
        return {};
    return {int64_t(info.dwVolumeSerialNumber),
            int64_t((uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow) & INT64_MAX)};
}
}  // namespace
#endif

FileIdentity IdentityOfPath(const QString& path)
{
#ifdef Q_OS_WIN
    // A handle that asks for no access sees the file whoever holds it, even while it is
    // being written or renamed.
    const HANDLE handle =
        ::CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), 0,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const FileIdentity id = IdentityOfHandle(handle);
    ::CloseHandle(handle);
    return id;
#else
    struct stat st {};
    if (::stat(QFile::encodeName(FromNativeSeparators(path)).constData(), &st) != 0)
        return {};
    // Device and inode of the file the name resolves to, links followed by stat.
    return {int64_t(st.st_dev), int64_t(st.st_ino)};
#endif
}

FileIdentity IdentityOfOpenFile(QFile& file)
{
    // QFile reports -1 as its handle when it is not open, which gives an unknown identity.
    if (file.handle() < 0)
        return {};
#ifdef Q_OS_WIN
    // _get_osfhandle turns the C runtime descriptor into the Windows handle that the query needs.
    return IdentityOfHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle())));
#else
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0)
        return {};
    // fstat works on the open descriptor, so the identity stays that of the opened file even if
    // its name is later renamed or replaced.
    return {int64_t(st.st_dev), int64_t(st.st_ino)};
#endif
}

std::unique_ptr<QFile> OpenFile(const QString& path, int mode, FileShare share)
{
    auto file = std::make_unique<QFile>(FromNativeSeparators(path));
    // A folder is refused before any open is tried, with PathFileAccess instead of the file error.
    if (QFileInfo(file->fileName()).isDir())
        throw RuntimeError(Err::PathFileAccess, path);
    // errno is cleared first, so any value it holds after a failed open comes from this attempt.
    errno = 0;
    if (!file->open(QIODevice::OpenMode(mode)))
        ThrowFileError(*file, Err::FileNotFound);
#ifdef Q_OS_UNIX
    const int how = share == FileShare::Exclusive ? LOCK_EX : LOCK_SH;
    // LOCK_NB makes the lock attempt return at once: a shared lock fails only while another
    // process holds an exclusive one, and an exclusive lock fails while anyone holds either kind.
    // On a throw the unique_ptr closes the file. The lock lasts as long as the returned file stays
    // open.
    if (::flock(file->handle(), how | LOCK_NB) != 0) {
        // A shared open never waits; only an exclusive holder makes it fail.
        throw RuntimeError(Err::PermissionDenied, path);
    }
#else
    Q_UNUSED(share);
#endif
    return file;
}

PathParts SplitPath(const QString& path)
{
    // Both separators count, whatever the platform. Example: "C:\a\b.txt" gives folder "C:\a" and
    // name "b.txt"; "C:\x" first gives folder "C:", which the root rule turns into "C:\"; "/x"
    // gives "" and then "/"; "x" gives an empty folder and name "x".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    if (slash < 0)
        return {QString(), path};
    QString folder = path.left(slash);
    // A root keeps its separator: "/" or "C:\".
    if (folder.isEmpty() || (folder.size() == 2 && folder[1] == u':'))
        folder = path.left(slash + 1);
    return {folder, path.mid(slash + 1)};
}

QString FileNamePart(const QString& path)
{
    return SplitPath(path).name;
}

QString FolderPart(const QString& path)
{
    return SplitPath(path).folder;
}

QString JoinPath(const QString& folder, const QString& name)
{
    // An empty folder yields the name alone; a folder already ending in a separator ("/" or "C:\")
    // gets none added, so JoinPath("/", "a") is "/a" and JoinPath("/home", "a") is "/home/a".
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'/' + name;
}

QString ToNativeSeparators(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString FromNativeSeparators(const QString& path)
{
#ifdef Q_OS_WIN
    // Windows already accepts both separators, so the path is left as given.
    return path;
#else
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
#endif
}

QString ReplaceFromFirstDot(const QString& path, const QString& extension)
{
    // The dot is looked for in the file-name part: a dot in a folder name ("data.old/log",
    // "./a.txt") is not an extension.
    const qsizetype nameStart =
        std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = path.indexOf(u'.', nameStart);
    // Example: "dir.v2/a.tar.gz" with ".txt" gives "dir.v2/a.txt"; "notes" gives "notes.txt".
    return (dot < 0 ? path : path.left(dot)) + extension;
}

bool SetPermissionBits(const QString& path, int bits)
{
#ifdef Q_OS_UNIX
    // Only the low nine bits are applied; on other platforms nothing is changed and success is
    // reported.
    return ::chmod(QFile::encodeName(FromNativeSeparators(path)).constData(), mode_t(bits & 0777)) == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(bits);
    return true;
#endif
}

bool RenameReplacing(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING) != 0;
#else
    // rename replaces an existing target in one step on POSIX; errno is cleared so that a failure
    // leaves only this call's error.
    errno = 0;
    return std::rename(QFile::encodeName(FromNativeSeparators(from)).constData(),
                       QFile::encodeName(FromNativeSeparators(to)).constData()) == 0;
#endif
}

bool SyncFile(const QString& path)
{
#ifdef Q_OS_UNIX
    QFile file(FromNativeSeparators(path));
    // The file is opened read-only only to get a descriptor for fsync; an open failure reports
    // false. Other platforms report success without syncing.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

void StartWriteBack(int fd, int64_t offset, int64_t length)
{
#ifdef Q_OS_LINUX
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

bool SyncFileData(int fd)
{
#ifdef Q_OS_LINUX
    // fdatasync flushes the data and the metadata needed to read it back, skipping such things as
    // time stamps; other POSIX systems use a full fsync.
    return ::fdatasync(fd) == 0;
#elif defined(Q_OS_UNIX)
    return ::fsync(fd) == 0;
#else
    Q_UNUSED(fd);
    return true;
#endif
}

bool SyncFiles(const QStringList& paths)
{
    // A single path needs no thread. An empty list starts no threads and reports success.
    if (paths.size() == 1)
        return SyncFile(paths.front());
#ifdef Q_OS_UNIX
    // Side by side: the file system joins waits that overlap into one flush of the disk.
    std::vector<int> errors(size_t(paths.size()), 0);
    std::vector<std::thread> threads;
    threads.reserve(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QByteArray native = QFile::encodeName(FromNativeSeparators(paths[i]));
        // Each thread writes only its own slot of errors, so no lock is needed, and errno is per
        // thread, so each records its own failure; a failure that left errno at 0 is recorded as
        // EIO.
        threads.emplace_back([native, error = &errors[size_t(i)]] {
            const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                *error = errno ? errno : EIO;
                return;
            }
            if (!SyncFileData(fd))
                *error = errno ? errno : EIO;
            ::close(fd);
        });
    }
    for (std::thread& t : threads)
        t.join();
    // After every thread has finished, the first failing path in list order sets errno in the
    // calling thread; later failures are not reported.
    for (const int error : errors) {
        if (error != 0) {
            errno = error;
            return false;
        }
    }
    return true;
#else
    for (const QString& path : paths)
        if (!SyncFile(path))
            return false;
    return true;
#endif
}

bool SamePath(const QString& a, const QString& b)
{
    const QFileInfo fa(FromNativeSeparators(a)), fb(FromNativeSeparators(b));
    // canonicalFilePath resolves links only for existing files, so when either name is missing
    // both are compared as absolute paths with "." and ".." removed: "/tmp/x/../y" and "/tmp/y"
    // are equal, links left unresolved.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

}  // namespace kolbran
