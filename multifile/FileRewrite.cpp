#include "multifile/FileRewrite.h"

#include "core/AppState.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/RuntimeError.h"
#include "multifile/FileLines.h"
#include "viewer/Transforms.h"

#include <QFile>

#include <cerrno>

namespace kolbran {

RewriteResult RewriteFile(AppState& state, const QString& path, const std::function<bool(QIODevice& out)>& write,
                          QString* reason, RewriteBatch* batch)
{
    // A FIFO or device would hang the run or be replaced by a regular file: never rewritten.
    RefuseNotRegularFile(path);
    const FileAttributes a = GetFileAttributes(path);
    if (a.readOnly || a.hidden) {
        if (reason != nullptr)
            *reason = a.readOnly ? QStringLiteral(u"「読み出し専用」ファイルを更新することはできません。")
                                 : QStringLiteral(u"「隠しファイル」を更新することはできません。");
        return RewriteResult::Refused;
    }
    QString written;
    int64_t bytes = 0;
    {
        TempOutput temp(path);
        if (!write(temp.Device()))
            return RewriteResult::Kept;  // the temporary file goes with `temp`
        bytes = temp.Device().pos();
        written = temp.Commit(batch ? CommitSync::Later : CommitSync::Now);
    }
    if (SameFileContent(written, path)) {
        // Nothing changed: the file, its time and its backup stay as they are.
        QFile::remove(written);
        return RewriteResult::Kept;
    }
    if (batch) {
        batch->Add(path, written, bytes);
        return RewriteResult::Replaced;
    }
    // ReplaceWithBackup works on the current document: the file being processed.
    state.doc.File.reset();
    state.doc.DocumentName = path;
    ReplaceWithBackup(state, written);
    return RewriteResult::Replaced;
}

RewriteBatch::~RewriteBatch()
{
    Drop(0);
}

void RewriteBatch::Add(const QString& path, const QString& temp, int64_t bytes)
{
    paths_.append(path);
    temps_.append(temp);
    bytes_ += bytes;
}

void RewriteBatch::Drop(qsizetype from)
{
    for (qsizetype i = from; i < temps_.size(); ++i)
        QFile::remove(temps_[i]);
    paths_.clear();
    temps_.clear();
    bytes_ = 0;
}

void RewriteBatch::Commit(qsizetype* placed)
{
    if (placed != nullptr)
        *placed = 0;
    if (paths_.isEmpty())
        return;
    errno = 0;
    if (!SyncFiles(temps_)) {
        const int saved = errno;
        const QString path = paths_.front();
        Drop(0);
        throw RuntimeError(saved ? ErrorFromErrno(saved) : Err::DeviceIo, path);
    }
    for (qsizetype i = 0; i < paths_.size(); ++i) {
        state_.doc.File.reset();
        state_.doc.DocumentName = paths_[i];
        try {
            // Removes its temporary file itself when it fails.
            ReplaceWithBackup(state_, temps_[i]);
        } catch (const RuntimeError&) {
            Drop(i + 1);
            throw;
        }
        if (placed != nullptr)
            *placed = i + 1;
    }
    paths_.clear();
    temps_.clear();
    bytes_ = 0;
}

}  // namespace kolbran
