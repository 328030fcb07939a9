#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QFile;

namespace kolbran {

// The attribute questions, asked the same way on every platform.
// read-only: the user may not write the file; hidden: a name starting with "." on POSIX,
// the attribute on Windows; system and archive: attributes on Windows, never set on POSIX.
struct FileAttributes {
    bool exists = false;
    bool isFolder = false;
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool archive = false;
    // A named pipe, socket or device: no document, since reading it may never end.
    bool special = false;
    // POSIX: the permission bits (mode & 0777) of an existing entry; -1 elsewhere.
    int permissions = -1;
};
FileAttributes GetFileAttributes(const QString& path);
bool IsFolder(const QString& path);
bool FileExists(const QString& path);  // an existing file that is not a folder

// Which file a name leads to (links followed) or an open file is: device and node on POSIX,
// volume serial number and file index on Windows. Two names or handles are the same file when
// both identities are known and equal; a file made anew under a name has a new identity.
struct FileIdentity {
    int64_t volume = -1;
    int64_t node = -1;
    bool Known() const { return node >= 0; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity IdentityOfPath(const QString& path);
FileIdentity IdentityOfOpenFile(QFile& file);

// Opening with the locks the program uses: shared reading (others may read and write),
// and exclusive (flock on POSIX) while a command rewrites the document.
enum class FileShare { Shared, Exclusive };
// Opens `path` in `mode`; throws RuntimeError with the mapped number on failure
// (70 when an exclusive lock is held by another process).
std::unique_ptr<QFile> OpenFile(const QString& path, int /*QIODevice::OpenMode*/ mode,
                                FileShare share = FileShare::Shared);

// Paths: "\" and "/" are both separators on input; shown with native separators.
struct PathParts {
    QString folder;  // without trailing separator, except a root ("/", "C:\")
    QString name;    // the file-name part
};
PathParts SplitPath(const QString& path);
QString FileNamePart(const QString& path);
QString FolderPart(const QString& path);
QString JoinPath(const QString& folder, const QString& name);
QString ToNativeSeparators(const QString& path);
QString FromNativeSeparators(const QString& path);  // "\" becomes "/" on POSIX

// Whether two names lead to one file: resolved (links, "..", separators) when both exist,
// else compared as absolute, cleaned paths.
bool SamePath(const QString& a, const QString& b);

// The default output name: the path up to the first "." of its file-name part followed by
// `extension` (which includes its dot), or the whole path + extension when there is none.
QString ReplaceFromFirstDot(const QString& path, const QString& extension);

// Gives `path` the POSIX permission bits `bits` (mode & 0777); true on success.
bool SetPermissionBits(const QString& path, int bits);

// Renames `from` to `to`, replacing an existing `to` in one atomic step (errno on failure).
bool RenameReplacing(const QString& from, const QString& to);
// Flushes a complete file to the disk before it takes another file's place.
bool SyncFile(const QString& path);
// Starts writing `length` bytes from `offset` of the open file `fd` (0: to its end) to the
// disk without waiting for them (Linux), so that a later sync finds little left to write.
void StartWriteBack(int fd, int64_t offset, int64_t length);
// Waits until the data of the open file `fd` is on the disk (and what is needed to read it).
bool SyncFileData(int fd);
// Waits until the complete, closed files `paths` are on the disk. They are synced side by
// side, so that the file system can cover them with one flush of the disk instead of one
// per file (errno tells why one failed).
bool SyncFiles(const QStringList& paths);

}  // namespace kolbran
