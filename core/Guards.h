#pragma once

#include "core/RuntimeError.h"

#include <QFileDevice>
#include <QString>

#include <functional>

namespace kolbran {

struct AppState;

// The debug trace (only kept while debug flag 1 is set), at most 200 characters.
void TraceAppend(AppState& state, const QString& label);
void TraceSet(AppState& state, const QString& text);
QString TraceGet(const AppState& state);

// The one run-time error report. `reading` 1: the failed access was a read, 0 an update.
// Shows the message for `error` (none for 0, and for 32755 outside debug mode) followed by
// the trace, then empties the trace.
void ReportError(AppState& state, const RuntimeError& error, int reading);
void ReportError(AppState& state, int errorNumber, int reading);

// ReportError (update wording) for a failed write of `file` named `path`: its file error,
// else errno (a full disk often leaves only errno), else `fallback`.
void ReportWriteFailure(AppState& state, const QFileDevice& file, const QString& path,
                        int fallback);
// true (with ReportError's message naming `output`) when `error` is the output's own
// fault: a folder or file that refuses writing (permissions, a read-only file system) or a
// name that is no regular file. For the writers whose own message blames the input.
bool ReportOutputProblem(AppState& state, const RuntimeError& error, const QString& output);

// 1 when the document is read-only or hidden (rewriting refused), else 0.
int RefuseProtected(AppState& state, bool showMessage);
// true when the path must not be opened (folder, missing file, or an error).
bool CheckFileExists(AppState& state, const QString& path);

// Results of CheckSaveTarget.
namespace SaveTarget {
inline constexpr int Allowed = 0;
inline constexpr int IsFolder = 1;
inline constexpr int ReadOnly = -1;
inline constexpr int Declined = 7;
inline constexpr int NotRegular = 2;  // a socket or other entry that is not written
}  // namespace SaveTarget
int CheckSaveTarget(AppState& state, const QString& path);

// true (with the message shown) when `output` is `source` under any name (the same path, a
// link to it): a writer never overwrites what it reads, --force or not.
bool RefuseSameAsSource(AppState& state, const QString& source, const QString& output);

// The backup name of a document: the path up to and including the first dot of its
// file-name part, then "bak" (report.txt → report.bak, a.b.c → a.bak); without a dot the
// path + ".bak" (data.old/log → data.old/log.bak). When that rule gives the document's own
// name (notes.bak), the backup is the whole name + ".bak" (notes.bak.bak).
QString BackupName(const QString& documentName);

// The file operations ReplaceWithBackup uses, each true on success (errno tells why not).
// Tests replace one to make a chosen step fail.
struct FileOperations {
    std::function<bool(const QString& from, const QString& to)> rename;  // atomic, replaces `to`
    std::function<bool(const QString& path)> remove;
    std::function<bool(const QString& from, const QString& to)> copy;    // `to` is new
    static FileOperations Default();
};

// What ReplaceWithBackup did.
struct ReplaceOutcome {
    bool unchanged = false;  // the new bytes were the old ones: file and backup untouched
    QString backup;          // the backup it wrote (empty: none)
};

// Puts the complete temporary file `temp` in the place of the document (closed first,
// FileNumber 0 after), deleting the old version with NoBackup and keeping it under
// BackupName otherwise. A document that is a symbolic link has its target replaced (the
// backup beside the target, the link left as it is); the new file keeps the old one's mode,
// owner and group. When the new bytes equal the old ones, `temp` is deleted and nothing else
// changes. A read-only or hidden document is left as it is and `temp` deleted.
// A temporary file beside the document must already be on the disk (its writer syncs it,
// TempOutput::Commit); one in another folder is first copied beside the document and synced,
// so that the replacement is one rename on one file system. On any failure `temp` is deleted, the
// old content is still under the document's name (or, at worst, the backup name), and the
// RuntimeError is thrown on to the caller's handler (ReportAndReopen).
ReplaceOutcome ReplaceWithBackup(AppState& state, const QString& temp);
ReplaceOutcome ReplaceWithBackup(AppState& state, const QString& temp, const FileOperations& ops);

// While one exists, ReplaceWithBackup never replaces a backup it wrote earlier in the same
// scope (a multi-file run: a.txt and a.csv both back up to a.bak): a later file's backup is
// its whole name + ".bak", and `moved` (when given) is told each such backup. Scopes nest:
// the outermost owns the list of backups.
class BackupRunScope {
public:
    using Moved = std::function<void(const QString& document, const QString& backup)>;
    explicit BackupRunScope(Moved moved = {});
    ~BackupRunScope();
    BackupRunScope(const BackupRunScope&) = delete;
    BackupRunScope& operator=(const BackupRunScope&) = delete;

private:
    Moved savedMoved_;
    bool outermost_ = false;
};

// The file a rewrite of `path` replaces: the final target when `path` is a symbolic link
// (resolved as far as it goes), otherwise `path` itself.
QString RewriteTarget(const QString& path);

// The start of a temporary file's name: `prefix` (".kolbran-", ".kolbran-edit-") and this
// process's id, so that a later run can tell the files of a killed run from a running one's.
QString TemporaryNamePrefix(const QString& prefix);
// Removes from `folder` the temporary files this program left when it was killed: names of
// TemporaryNamePrefix's form whose process is gone, older than a minute. Once per folder
// and process; nothing else is ever touched.
void RemoveStaleTemporaries(const QString& folder);

// True when the two files hold the same bytes (both readable regular files).
bool SameFileContent(const QString& a, const QString& b);

// Reopens the document for reading and writing with an exclusive lock while a command
// rewrites it. Throws RuntimeError (70 when another program holds the file); the document
// is then open for shared reading again.
void LockDocument(AppState& state);
// ReportError (update wording), then, when a document is named and its file was open,
// opens it again for shared reading.
void ReportAndReopen(AppState& state, const RuntimeError& error);

}  // namespace kolbran
