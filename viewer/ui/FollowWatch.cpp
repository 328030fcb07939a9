/*
 * Two things lead to Settled: a notice from the watcher, and the once-a-second comparison of
 * existence, size and modification time. Settled re-arms the file watch, records the new state and
 * calls the changed callback. Start records the starting state. Running is the timer's state, so
 * after Stop every notice and check does nothing.
 */
#include "viewer/ui/FollowWatch.h"

#include "core/FileFacade.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace kolbran {

FollowWatch::FollowWatch(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed))
{
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &FollowWatch::Check);
    settle_.setSingleShot(true);
    settle_.setInterval(100);
    connect(&settle_, &QTimer::timeout, this, &FollowWatch::Settled);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FollowWatch::Notified);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FollowWatch::Notified);
}

void FollowWatch::Start(const QString& path)
{
    // Dropped first, so a second Start leaves no path of the earlier file watched.
    Stop();
    path_ = path;
    const QFileInfo info(path);
    lastExists_ = info.exists();
    lastSize_ = info.size();
    lastModified_ = info.lastModified();
    watcher_.addPath(path);
    watcher_.addPath(info.absolutePath());
    timer_.start();
}

void FollowWatch::Stop()
{
    timer_.stop();
    settle_.stop();
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    path_.clear();
}

void FollowWatch::Notified()
{
    // A notice that comes while the 100 ms timer runs is absorbed, so a burst gives one Settled,
    // 100 ms after its first notice.
    if (Running() && !settle_.isActive())
        settle_.start();
}

void FollowWatch::Settled()
{
    if (!Running())
        return;
    // The watch holds on to the file it was set on: after a rotation it is set on the new one
    // (and on none while the name is gone).
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    const QFileInfo info(path_);
    if (info.exists())
        watcher_.addPath(path_);
    lastExists_ = info.exists();
    lastSize_ = info.size();
    lastModified_ = info.lastModified();
    changed_();
}

void FollowWatch::Check()
{
    const QFileInfo info(path_);
    if (info.exists() == lastExists_ && info.size() == lastSize_ &&
        info.lastModified() == lastModified_)
        return;
    // A change in any of the three is handled as a notice would be, without the delay.
    Settled();
}

bool IsSameFile(QFile& file, const QString& path)
{
    const FileIdentity open = IdentityOfOpenFile(file);
    // An identity that cannot be read never counts as the same file.
    return open.Known() && open == IdentityOfPath(path);
}

}  // namespace kolbran
