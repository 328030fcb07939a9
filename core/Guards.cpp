/*
 * Reports run-time errors, checks paths before a document is opened or saved, and puts a rewritten
 * temporary file in a document's place while keeping a backup. ReportError is the shared sink:
 * ReportWriteFailure, ReportOutputProblem, ReportAndReopen and CheckFileExists' error path all
 * pass through it, and it shows the debug trace kept by the Trace functions, then empties it.
 * ReplaceWithBackup builds on RewriteTarget, BackupName, SameFileContent, KeepOwnerAndMode and a
 * FileOperations set. It records each backup in the file-level set owned by the outermost
 * BackupRunScope, so a later file in the same run never takes an earlier one's backup name.
 * LockDocument and ReportAndReopen move the document's handle between exclusive and shared opening
 * around a rewrite.
 */
#include "core/Guards.h"

#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolbran {

void TraceAppend(AppState& state, const QString& label)
{
    // A label is added only when the whole of it still fits in 200 characters; one that would
    // overflow is dropped, not cut. For example, a 195-character trace plus "->FileDef" (9) would
    // reach 204, so the label is left out.
    if (IsDebugFlag(state.settings, 1) == 1 && state.TraceText.size() + label.size() <= 200)
        state.TraceText += label;
}

void TraceSet(AppState& state, const QString& text)
{
    // Unlike TraceAppend, this cuts the text to its first 200 characters. TraceSet(state,
    // QString()) is how callers empty the trace, and it does nothing outside debug flag 1.
    if (IsDebugFlag(state.settings, 1) == 1)
        state.TraceText = text.left(200);
}

QString TraceGet(const AppState& state)
{
    return state.TraceText;
}

namespace {

// Whether the failed access to `path` was refused by its permissions (or a read-only file
// system), rather than by another program holding it.
bool RefusedByPermissions(const QString& path, int reading)
{
#ifndef Q_OS_WIN
    // An empty path cannot be checked, so it is never blamed on permissions.
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(FromNativeSeparators(path));
    // For an existing entry, the kernel decides whether this user may read it (reading 1) or write
    // it (any other value).
    if (::access(native.constData(), F_OK) == 0)
        return ::access(native.constData(), reading == 1 ? R_OK : W_OK) != 0;
    // A missing entry would have to be created, which needs write and search permission on its
    // folder, so that folder decides.
    const QByteArray folder =
        QFile::encodeName(QFileInfo(FromNativeSeparators(path)).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) != 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(reading);
    return false;
#endif
}

// An existing entry that is not a regular file (a FIFO, a device, a folder).
bool NotRegularFile(const QString& path)
{
    // QFileInfo follows symbolic links, so a link to a FIFO or a device also counts as not a
    // regular file.
    const QFileInfo info(FromNativeSeparators(path));
    return !path.isEmpty() && info.exists() && !info.isFile();
}

}  // namespace

void ReportError(AppState& state, const RuntimeError& error, int reading)
{
    // The tool has no document: the failing path travels with the error.
    const QString name = state.doc.DocumentName.isEmpty() ? error.Detail() : state.doc.DocumentName;
    QString message;
    // This check runs before the switch because both error kinds would otherwise be blamed on
    // permissions or on another program. It shows its own message, clears the trace and returns.
    if ((error.Number() == Err::PermissionDenied || error.Number() == Err::PathFileAccess) &&
        NotRegularFile(error.Detail())) {
        message = QStringLiteral(u"「") + error.Detail() +
                  QStringLiteral(u"」は通常のﾌｧｲﾙではありません。");
        state.prompter.Message(message + state.TraceText, MsgIcon::Warning);
        state.TraceText.clear();
        return;
    }
    switch (error.Number()) {
    // Error 0 leaves the message empty, but the trace is still cleared below.
    case 0: break;
    case Err::FileAlreadyOpen:
        message = QStringLiteral(u"「") + name + QStringLiteral(u"」を確認してください。処理できません。");
        break;
    case Err::PermissionDenied:
        // The error's own path is preferred. Without one, the document name is used, or with no
        // document an empty path, which RefusedByPermissions never blames.
        if (const QString path = error.Detail().isEmpty() ? name : error.Detail();
            RefusedByPermissions(path, reading)) {
            message = QStringLiteral(u"「") + path +
                      QStringLiteral(u"」のアクセス権を確認してください。");
            break;
        }
        // When permissions do not explain the refusal, another program is taken to hold the file;
        // the wording depends on whether the access was a read or an update.
        message = reading == 1 ? QStringLiteral(u"「") + name + QStringLiteral(u"」は、他のアプリケーションで使用中のため参照できません。")
                               : QStringLiteral(u"「") + name + QStringLiteral(u"」は、他のアプリケーションで使用中のため更新できません。");
        break;
    case Err::PathFileAccess:
        message = QStringLiteral(u"「") + name + QStringLiteral(u"」のアクセス権を確認してください。");
        break;
    case Err::DialogCancelled:
        // A cancelled dialog is reported only in debug mode.
        if (IsDebugFlag(state.settings, 1) == 1)
            message = QStringLiteral(u"「ｷｬﾝｾﾙ」ﾎﾞﾀﾝが押されました。");
        break;
    default:
        message = error.Description() + QStringLiteral(" (") + StrNumber(error.Number()) +
                  QStringLiteral(" )");
        break;
    }
    // The trace follows the message. It is cleared even when nothing is shown, so old labels never
    // reach a later report.
    if (!message.isEmpty())
        state.prompter.Message(message + state.TraceText, MsgIcon::Warning);
    state.TraceText.clear();
}

void ReportError(AppState& state, int errorNumber, int reading)
{
    ReportError(state, RuntimeError(errorNumber), reading);
}

bool ReportOutputProblem(AppState& state, const RuntimeError& error, const QString& output)
{
    // Only permission and access errors can be the output's own fault; any other error is left to
    // the caller's usual report.
    if (output.isEmpty() || (error.Number() != Err::PermissionDenied && error.Number() != Err::PathFileAccess))
        return false;
    // The output is blamed only when it is not a regular file or the system refuses writing it (or
    // creating it in its folder). Otherwise this returns false and the caller's message stands.
    if (!NotRegularFile(output) && !RefusedByPermissions(output, 0))
        return false;
    // The error is re-raised as PermissionDenied with the output as its detail, so that
    // ReportError's not-regular check or its permissions branch names the output.
    ReportError(state, RuntimeError(Err::PermissionDenied, output), 0);
    return true;
}

void ReportWriteFailure(AppState& state, const QFileDevice& file, const QString& path, int fallback)
{
    // errno is read before any further call can change it.
    const int saved = errno;
    // The file's own error comes first (errno is passed along with it), then bare errno, then
    // `fallback`. For example, NoError with errno ENOSPC gives ErrorFromErrno(ENOSPC).
    const int number = file.error() != QFileDevice::NoError
                           ? ErrorFromFileError(file.error(), saved)
                           : (saved != 0 ? ErrorFromErrno(saved) : 0);
    ReportError(state, RuntimeError(number != 0 ? number : fallback, path), 0);
}

int RefuseProtected(AppState& state, bool showMessage)
{
    // Read-only is tested first, so a file that is both read-only and hidden gets the read-only
    // message.
    const FileAttributes a = GetFileAttributes(state.doc.DocumentName);
    QString message;
    if (a.readOnly)
        message = QStringLiteral(u"「読み出し専用」ファイルを更新することはできません。");
    else if (a.hidden)
        message = QStringLiteral(u"「隠しファイル」を更新することはできません。");
    else
        return 0;
    // 1 is returned whether or not the message is shown, so silent callers still refuse.
    if (showMessage)
        state.prompter.Message(message, MsgIcon::Warning);
    return 1;
}

bool CheckFileExists(AppState& state, const QString& path)
{
    TraceAppend(state, QStringLiteral("->FileDef"));
    try {
        // The checks run in this order: folder, then a special entry, then existence. Each refusal
        // empties the trace after its message.
        const FileAttributes a = GetFileAttributes(path);
        if (a.exists && a.isFolder) {
            state.prompter.Message(QStringLiteral(u"「フォルダ」を開こうとしています。"), MsgIcon::Critical);
            TraceSet(state, QString());
            return true;
        }
        if (a.exists && a.special) {
            state.prompter.Message(QStringLiteral(u"「") + path + QStringLiteral(u"」は通常のﾌｧｲﾙではないため開けません。"),
                                   MsgIcon::Warning);
            TraceSet(state, QString());
            return true;
        }
        if (a.exists)
            return false;
        QString message = QStringLiteral(u"「") + path + QStringLiteral(u"」ﾌｧｲﾙはありません。");
        // In debug mode the trace follows the missing-file message on a new line; TraceSet then
        // empties it either way.
        if (IsDebugFlag(state.settings, 1) == 1)
            message += state.settings.LineBreak + state.TraceText;
        state.prompter.Message(message, MsgIcon::Warning);
        TraceSet(state, QString());
        return true;
    } catch (const RuntimeError& e) {
        ReportError(state, e, 1);
        return true;
    }
}

int CheckSaveTarget(AppState& state, const QString& path)
{
    const FileAttributes a = GetFileAttributes(path);
    if (!a.exists)
        return SaveTarget::Allowed;
    // Most messages name only the file-name part; the not-regular one shows the full path.
    const QString name = FileNamePart(FromNativeSeparators(path));
    const QString& br = state.settings.LineBreak;
    if (a.isFolder) {
        state.prompter.Message(QStringLiteral(u"「") + name + QStringLiteral(u"」はフォルダ名として存在します。"), MsgIcon::Critical);
        return SaveTarget::IsFolder;
    }
    if (a.special) {
        // A device or FIFO is written into (-o /dev/stdout), with nothing to ask; anything
        // else is never written, renamed over or deleted.
        if (OutputTargetOf(path) == OutputTarget::Stream)
            return SaveTarget::Allowed;
        state.prompter.Message(QStringLiteral(u"「") + path +
                                   QStringLiteral(u"」は通常のﾌｧｲﾙではないため書き込めません。"),
                               MsgIcon::Critical);
        return SaveTarget::NotRegular;
    }
    const QString title = QStringLiteral(u"名前を付けて保存");
    // An existing read-only file is refused outright, without offering to overwrite it.
    if (a.readOnly) {
        state.prompter.Message(name + br + QStringLiteral(u"このﾌｧｲﾙには読み取り専用属性が設定されています。") + br +
                                   QStringLiteral(u"別のファイル名を使用してください。"),
                               MsgIcon::Warning, MsgButtons::Ok, title);
        return SaveTarget::ReadOnly;
    }
    const MsgAnswer answer = state.prompter.Message(
        QStringLiteral(u"「") + name + QStringLiteral(u"」ﾌｧｲﾙは既に存在します。") + br + QStringLiteral(u"上書きしますか？"), MsgIcon::Warning,
        MsgButtons::YesNo, title);
    // Any answer but Yes declines.
    if (answer != MsgAnswer::Yes)
        return SaveTarget::Declined;
    // The old file stays until the writer's complete new file takes its name.
    return SaveTarget::Allowed;
}

bool RefuseSameAsSource(AppState& state, const QString& source, const QString& output)
{
    if (source.isEmpty() || output.isEmpty() || !SamePath(source, output))
        return false;
    state.prompter.Message(QStringLiteral(u"元ファイルと同名のファイル名は使用できません。"),
                           MsgIcon::Critical);
    return true;
}

QString BackupName(const QString& documentName)
{
    // nameStart is one past the last separator of either kind (0 when there is none), so dots in
    // folder names are skipped. For example, "data.old/log" gives nameStart 9 and no dot in the
    // name part.
    const qsizetype nameStart =
        std::max(documentName.lastIndexOf(u'/'), documentName.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = documentName.indexOf(u'.', nameStart);
    if (dot < 0)
        return documentName + QStringLiteral(".bak");
    // left(dot + 1) keeps the dot: in "report.txt" the dot is at 6, giving "report." + "bak".
    const QString backup = documentName.left(dot + 1) + QStringLiteral("bak");
    // A backup is never the document itself (notes.bak, or NOTES.BAK where case is ignored).
    if (SamePath(backup, documentName) || backup.compare(documentName, Qt::CaseInsensitive) == 0)
        return documentName + QStringLiteral(".bak");
    return backup;
}

namespace {

bool CopyToNewFile(const QString& from, const QString& to)
{
    QFile in(FromNativeSeparators(from));
    QFile out(FromNativeSeparators(to));
    // NewOnly makes the open fail when `to` already exists, so the copy never writes into an
    // existing file.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray block;
    // The file is read in 1 MiB blocks until an empty read. A short write stops the copy and
    // leaves a partial `to` for the caller to remove.
    while (!(block = in.read(1 << 20)).isEmpty())
        if (out.write(block) != block.size())
            return false;
    // An empty read can mean a read error rather than the end of the file, so the input's error
    // state is checked.
    if (in.error() != QFileDevice::NoError || !out.flush())
        return false;
    out.close();
    // Closing can report a late write error. SyncFile puts the copy on disk before it replaces
    // anything.
    return out.error() == QFileDevice::NoError && SyncFile(to);
}

[[noreturn]] void ThrowLastError(int fallback, const QString& detail)
{
    // errno is captured before the exception is built; 0 falls back to `fallback`.
    const int saved = errno;
    throw RuntimeError(saved ? ErrorFromErrno(saved) : fallback, detail);
}

QString CanonicalFolder(const QString& path)
{
    return QFileInfo(QFileInfo(FromNativeSeparators(path)).absolutePath()).canonicalFilePath();
}

// The replaced file's owner and group (where this user may give them; root always can), then
// its permission bits (a change of owner may clear set-id bits, so they come last).
void KeepOwnerAndMode(const QString& from, const QString& to, int permissions)
{
#ifndef Q_OS_WIN
    struct stat st {};
    if (::stat(QFile::encodeName(FromNativeSeparators(from)).constData(), &st) == 0) {
        const QByteArray native = QFile::encodeName(FromNativeSeparators(to));
        // Owner and group are tried first; if that is refused, the group alone (uid -1 leaves the
        // owner as it is).
        if (::chown(native.constData(), st.st_uid, st.st_gid) != 0 &&
            ::chown(native.constData(), uid_t(-1), st.st_gid) != 0) {
            // Not this user's to give: the new file stays this user's.
        }
        ::chmod(native.constData(), st.st_mode & 07777);
        return;
    }
#else
    Q_UNUSED(from);
#endif
    // The `permissions` argument is used only when stat is unavailable or fails; a negative value
    // means none are known.
    if (permissions >= 0)
        SetPermissionBits(to, permissions);
}

}  // namespace

FileOperations FileOperations::Default()
{
    FileOperations ops;
    ops.rename = [](const QString& from, const QString& to) { return RenameReplacing(from, to); };
    // errno is cleared first, so a failed removal never leaves an older errno behind as its
    // reason.
    ops.remove = [](const QString& path) {
        errno = 0;
        return QFile::remove(FromNativeSeparators(path));
    };
    ops.copy = CopyToNewFile;
    return ops;
}

namespace {
// The backups written inside the outermost BackupRunScope (null: none open), and whom to tell
// of a backup that could not take its usual name.
QSet<QString>* g_runBackups = nullptr;
BackupRunScope::Moved g_backupMoved;
}  // namespace

// The enclosing scope's callback is saved so that the destructor can restore it; an inner scope
// given no callback keeps the outer one's. Only the first scope creates the set.
BackupRunScope::BackupRunScope(Moved moved) : savedMoved_(g_backupMoved)
{
    if (g_runBackups == nullptr) {
        g_runBackups = new QSet<QString>;
        outermost_ = true;
    }
    if (moved)
        g_backupMoved = std::move(moved);
}

BackupRunScope::~BackupRunScope()
{
    // The callback is restored on every exit, but the set is freed only by the scope that created
    // it, so scopes must end in the reverse order of their creation.
    g_backupMoved = savedMoved_;
    if (outermost_) {
        delete g_runBackups;
        g_runBackups = nullptr;
    }
}

QString RewriteTarget(const QString& path)
{
    QFileInfo info(FromNativeSeparators(path));
    // A path that is not a link comes back exactly as given, even when it is relative.
    if (!info.isSymLink())
        return path;
    // Each step resolved against the folder of the link that names it.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

QString TemporaryNamePrefix(const QString& prefix)
{
    // For example, ".kolbran-" with process id 4321 gives ".kolbran-4321-", to which
    // QTemporaryFile's XXXXXX adds six characters.
    return prefix + QString::number(QCoreApplication::applicationPid()) + u'-';
}

void RemoveStaleTemporaries(const QString& folder)
{
#ifndef Q_OS_WIN
    // The set of folders already swept lasts for the whole process and is keyed on absolute paths.
    static QSet<QString> done;
    const QString absolute = QFileInfo(FromNativeSeparators(folder)).absoluteFilePath();
    if (done.contains(absolute))
        return;
    done.insert(absolute);
    // .kolbran-PID-XXXXXX, .kolbran-edit-PID-XXXXXX, .kolbran-replace-PID-XXXXXX
    static const QRegularExpression name(
        QStringLiteral("^\\.kolbran-(?:[a-z]+-)?([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList entries = QDir(absolute).entryInfoList(
        {QStringLiteral(".kolbran-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch m = name.match(entry.fileName());
        // Links and non-files are skipped even when their names match, and so is anything changed
        // within the last minute.
        if (!m.hasMatch() || entry.isSymLink() || !entry.isFile() ||
            entry.lastModified().toUTC() > old)
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        if (pid <= 0 || pid == QCoreApplication::applicationPid())
            continue;
        errno = 0;
        // Signal 0 only tests whether the process exists. Only ESRCH proves it is gone; EPERM, for
        // example, means a process with that id runs under another user.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;  // its run may still be going
        QFile::remove(entry.absoluteFilePath());
    }
#else
    Q_UNUSED(folder);
#endif
}

bool SameFileContent(const QString& a, const QString& b)
{
    QFile fa(FromNativeSeparators(a)), fb(FromNativeSeparators(b));
    // Files of different sizes are rejected before any byte is compared.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    // A FIFO or device never compares equal, even with matching sizes.
    if (!QFileInfo(fa).isFile() || !QFileInfo(fb).isFile())
        return false;
    for (;;) {
        const QByteArray x = fa.read(1 << 20);
        const QByteArray y = fb.read(1 << 20);
        if (x != y)
            return false;
        // Both reads return empty only at the end of both files. A read error also ends in an
        // empty block, so the error states decide.
        if (x.isEmpty())
            return fa.error() == QFileDevice::NoError && fb.error() == QFileDevice::NoError;
    }
}

ReplaceOutcome ReplaceWithBackup(AppState& state, const QString& temp)
{
    return ReplaceWithBackup(state, temp, FileOperations::Default());
}

ReplaceOutcome ReplaceWithBackup(AppState& state, const QString& temp, const FileOperations& ops)
{
    TraceAppend(state, QStringLiteral(" Baknm"));
    ReplaceOutcome outcome;
    if (temp.isEmpty())
        return outcome;
    // `work` may become a copy beside the document; dropWork then removes both that copy and the
    // original `temp`.
    QString work = temp;  // the complete new content, beside the document once copied
    auto dropWork = [&] {
        ops.remove(work);
        if (work != temp)
            ops.remove(temp);
    };
    try {
        const QString doc = RewriteTarget(state.doc.DocumentName);
        const FileAttributes attributes = GetFileAttributes(state.doc.DocumentName);
        if (attributes.readOnly || attributes.hidden) {
            dropWork();
            return outcome;
        }
        // The document's handle is released before any copy or rename.
        state.doc.File.reset();
        if (attributes.special)
            throw RuntimeError(Err::PathFileAccess, doc);  // never renamed over
        // Equal content leaves the document, its backup and its mode untouched.
        if (attributes.exists && SameFileContent(work, doc)) {
            dropWork();
            outcome.unchanged = true;
            return outcome;
        }

        // Beside the document when the folder is named alike; otherwise the resolved folders
        // (links, "..") decide.
        const QString workFolder = QFileInfo(FromNativeSeparators(work)).absolutePath();
        const QString docFolder = QFileInfo(FromNativeSeparators(doc)).absolutePath();
        // The plain folder names are compared first; canonical paths are computed only when those
        // differ.
        if (workFolder != docFolder && CanonicalFolder(work) != CanonicalFolder(doc)) {
            // A rename cannot cross file systems: bring the new content beside the document.
            QTemporaryFile beside(docFolder + u'/' +
                                  TemporaryNamePrefix(QStringLiteral(".kolbran-")) +
                                  QStringLiteral("XXXXXX"));
            // The temporary file only reserves a unique name beside the document. It is closed and
            // removed so that ops.copy, which needs a new `to`, can create it.
            if (!beside.open())
                ThrowLastError(Err::PathFileAccess, doc);
            const QString copy = beside.fileName();
            beside.close();
            beside.remove();
            errno = 0;
            if (!ops.copy(work, copy)) {
                // errno is kept across the cleanup so that the copy's own failure is what gets
                // thrown.
                const int saved = errno;
                ops.remove(copy);
                errno = saved;
                ThrowLastError(Err::DiskFull, copy);
            }
            // Once the copy exists, the original temporary file is no longer needed; from here
            // `work` is the copy.
            ops.remove(temp);
            work = copy;
        }
        // The new version keeps the document's owner, group and permission bits.
        KeepOwnerAndMode(doc, work, attributes.permissions);

        if (state.settings.NoBackup) {
            // One atomic step: the old content goes only as the new one takes its name.
            errno = 0;
            if (!ops.rename(work, doc))
                ThrowLastError(Err::PathFileAccess, doc);
            return outcome;
        }
        QString backup = BackupName(doc);
        // Before this, a.txt and a.csv would share a.bak. The second takes a.csv.bak instead, and
        // then a.csv.bak.bak and so on while those names are taken.
        if (g_runBackups != nullptr &&
            g_runBackups->contains(QFileInfo(backup).absoluteFilePath())) {
            // Never over a backup this run wrote: that one holds another file's only copy.
            backup = doc + QStringLiteral(".bak");
            while (g_runBackups->contains(QFileInfo(backup).absoluteFilePath()))
                backup += QStringLiteral(".bak");
        }
        const FileAttributes old = GetFileAttributes(backup);
        // An existing backup that is a folder, read-only or special is refused; a writable regular
        // one is replaced by the rename below.
        if (old.exists && (old.isFolder || old.readOnly || old.special))
            throw RuntimeError(Err::FileAlreadyExists, backup);
        errno = 0;
        // The document moves to the backup name first, which leaves a moment with no file under
        // the document's name; that is why a failed second rename is undone below.
        if (!ops.rename(doc, backup))
            ThrowLastError(Err::PathFileAccess, backup);
        errno = 0;
        if (!ops.rename(work, doc)) {
            const int saved = errno;
            // The result of the rollback is not checked; if it fails, the old content stays under
            // the backup name.
            ops.rename(backup, doc);  // the old content back under its own name
            errno = saved;
            ThrowLastError(Err::PathFileAccess, doc);
        }
        // Backups are recorded only inside a scope. The callback hears of a backup only when it
        // differs from BackupName's usual choice, and it gets the document name as stored, which
        // may be the link.
        if (g_runBackups != nullptr) {
            g_runBackups->insert(QFileInfo(backup).absoluteFilePath());
            if (backup != BackupName(doc) && g_backupMoved)
                g_backupMoved(state.doc.DocumentName, backup);
        }
        outcome.backup = backup;
        return outcome;
    } catch (const RuntimeError&) {
        // Any RuntimeError removes the work files before it goes on to the caller.
        dropWork();
        throw;
    }
}

void LockDocument(AppState& state)
{
    // The current handle is closed before the exclusive open is tried.
    state.doc.File.reset();
    try {
        state.doc.File = OpenFile(state.doc.DocumentName, QIODevice::ReadWrite, FileShare::Exclusive);
    } catch (const RuntimeError&) {
        // Refused: the document stays open for shared reading, as it was before.
        try {
            // The fallback open's own failure is ignored so that the original error is the one
            // thrown; the document may then be left closed.
            state.doc.File = OpenFile(state.doc.DocumentName, QIODevice::ReadOnly, FileShare::Shared);
        } catch (const RuntimeError&) {
        }
        throw;
    }
}

void ReportAndReopen(AppState& state, const RuntimeError& error)
{
    ReportError(state, error, 0);
    // Nothing is reopened when no document is named or its file was not open.
    if (state.doc.DocumentName.isEmpty() || !state.doc.File)
        return;
    state.doc.File.reset();
    try {
        state.doc.File = OpenFile(state.doc.DocumentName, QIODevice::ReadOnly, FileShare::Shared);
    } catch (const RuntimeError& e) {
        // A failed reopen is reported with read wording and leaves the document closed.
        ReportError(state, e, 1);
    }
}

}  // namespace kolbran
