#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QFile;

namespace kolbran {

// Watches a file for follow mode: the file system's notice of a change (of the file, or of its
// folder for a file that is replaced, deleted or made again), and a size check once a second
// for file systems that send none. With nothing written the check is one stat a second.
class FollowWatch final : public QObject {
    Q_OBJECT
public:
    FollowWatch(std::function<void()> changed, QObject* parent = nullptr);

    void Start(const QString& path);
    void Stop();
    bool Running() const { return timer_.isActive(); }
    // The file watched.
    QString Path() const { return path_; }

private:
    void Check();
    void Notified();
    void Settled();

    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
    QTimer timer_;
    // Notices of a file written fast come by the thousand: they are gathered for a tenth of a
    // second and the window looks once.
    QTimer settle_;
    QString path_;
    qint64 lastSize_ = -1;
    QDateTime lastModified_;
    bool lastExists_ = false;
};

// Whether the open `file` is the file that `path` names now (not one put in its place).
bool IsSameFile(QFile& file, const QString& path);

}  // namespace kolbran
