#pragma once

#include "core/Guards.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QIODevice;

namespace kolbran {

struct AppState;
class RewriteBatch;

enum class RewriteResult {
    Replaced,  // the new content is in the file's place (a backup kept by the backup option);
               // with a batch: it waits in the batch to take the file's place
    Kept,      // the writer chose not to replace, or the new bytes are the old ones: the
               // file, its time and any backup untouched
    Refused,   // a read-only or hidden file: not rewritten (`RewriteFile` gives the reason)
};

// Writes the new version of one file of a multi-file run: `write` streams it into a temporary
// file beside `path` (unique name, every write checked) and returns true when it is to
// replace the file; false (nothing changed, cancelled, keyword not matched) deletes the
// temporary file. The replacement is ReplaceWithBackup on `path` as the current document,
// the new version synced first; with `batch` it waits there (RewriteBatch).
// Either the whole new content takes the file's place or the file stays as it was: a failed
// write, a full disk or a failed rename throws RuntimeError with the temporary file removed.
// A refusal puts its message (the read-only or hidden-file text) in `reason`.
RewriteResult RewriteFile(AppState& state, const QString& path, const std::function<bool(QIODevice& out)>& write,
                          QString* reason = nullptr, RewriteBatch* batch = nullptr);

// The new versions of a run's files, put in place a few at a time: each waits, its write to
// the disk started, until the batch is full (16 files or 16 MiB) or the run commits it; then
// they are synced together (SyncFiles: side by side, so that one flush of the disk covers
// them instead of one per file) and take their files' places one by one, in the order they
// were written. A waiting file is
// still its old version (after a kill too, its temporary file left beside it).
class RewriteBatch {
public:
    // A run's files never back up over one another (BackupRunScope).
    explicit RewriteBatch(AppState& state) : state_(state) {}
    ~RewriteBatch();  // versions not put in place are deleted, their files as they were
    RewriteBatch(const RewriteBatch&) = delete;
    RewriteBatch& operator=(const RewriteBatch&) = delete;

    void Add(const QString& path, const QString& temp, int64_t bytes);
    bool Full() const { return paths_.size() >= kFiles || bytes_ >= kBytes; }
    qsizetype Waiting() const { return paths_.size(); }

    // Syncs the waiting versions and puts them in place in order. The first that fails stops
    // it: that one and the ones after it are deleted (their files as they were) and its
    // RuntimeError is thrown, with *placed the number put in place before it.
    void Commit(qsizetype* placed = nullptr);

private:
    static constexpr qsizetype kFiles = 16;
    static constexpr int64_t kBytes = 16 << 20;
    void Drop(qsizetype from);

    AppState& state_;
    BackupRunScope backups_;
    QStringList paths_;
    QStringList temps_;
    int64_t bytes_ = 0;
};

}  // namespace kolbran
