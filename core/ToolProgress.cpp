/*
 * Draws a one-line progress meter on a terminal descriptor, redrawn in place with a carriage
 * return and an erase-to-end-of-line escape. A run calls Begin with its total, then Step as work
 * is done, then End (also called from the destructor) to wipe the line. Step checks for a stop
 * request first, and the hooks make that check even where there is no meter. A file-level pointer
 * records which meter's line is on screen, so MakeRoom can clear it before other output.
 * ToolFilesProgress maps a run over several files onto one meter by giving each file a fixed
 * number of steps.
 */
#include "core/ToolProgress.h"

#include "core/FileFacade.h"
#include "core/ToolRegistry.h"
#include "core/ToolStop.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kolbran {

namespace {

// Nothing is drawn in a run's first second, and after that at most once every 100 ms.
constexpr int64_t kFirstDrawMs = 1000;
constexpr int64_t kRedrawMs = 100;
// Steps of a file in a run over files: a file's share is counted in these.
constexpr int64_t kFileSteps = int64_t(1) << 20;

// The meter whose line is on the terminal now.
ToolProgress* gShown = nullptr;

// Bytes are scaled by 1024, up to TB, with one decimal: 1536 gives "1.5 KB" and 1000 gives "1000
// B". Files and lines stay whole counts.
QString Amount(double value, ToolProgress::Unit unit)
{
    if (unit == ToolProgress::Unit::Files)
        return QString::number(int64_t(value)) + QStringLiteral(" files");
    if (unit == ToolProgress::Unit::Lines)
        return QString::number(int64_t(value)) + QStringLiteral(" lines");
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    int u = 0;
    while (value >= 1024 && u < 4) {
        value /= 1024;
        ++u;
    }
    return QString::number(value, 'f', u == 0 ? 0 : 1) + u' ' + QLatin1String(units[u]);
}

// 3725 seconds give "1:02:05" and 125 give "2:05".
QString Duration(int64_t seconds)
{
    const QString s = QString::number(seconds % 60).rightJustified(2, u'0');
    if (seconds >= 3600)
        return QString::number(seconds / 3600) + u':' +
               QString::number(seconds / 60 % 60).rightJustified(2, u'0') + u':' + s;
    return QString::number(seconds / 60) + u':' + s;
}

// Loops over partial writes straight to the descriptor; builds other than Unix write nothing.
void WriteAll(int fd, const QByteArray& bytes)
{
#ifdef Q_OS_UNIX
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n <= 0)
            return;  // a closed terminal loses the line, never the run
        p += n;
        left -= n;
    }
#else
    Q_UNUSED(fd);
    Q_UNUSED(bytes);
#endif
}

}  // namespace

ToolProgress::ToolProgress(int fd, bool force) : fd_(fd)
{
#ifdef Q_OS_UNIX
    // Without `force`, only a terminal gets the meter, so redirected output carries no control
    // characters.
    enabled_ = force || isatty(fd) == 1;
#else
    enabled_ = force;
#endif
}

ToolProgress::~ToolProgress()
{
    End();
    if (gShown == this)
        gShown = nullptr;
}

void ToolProgress::Begin(int64_t amount, Unit unit)
{
    // The next phase of a run whose line is shown redraws it at once; a run of its own
    // waits its second first.
    firstDraw_ = drawn_ ? 0 : kFirstDrawMs;
    amount_ = amount;
    unit_ = unit;
    // A fresh run's first draw is held back only by firstDraw_; a continuing line waits one redraw
    // gap from the new phase's start.
    lastDraw_ = drawn_ ? 0 : -kRedrawMs;
    clock_.start();
}

void ToolProgress::Step(int64_t done, int64_t total)
{
    // The stop check comes before the enabled test, so a run stops even with the meter off.
    ThrowIfToolStopped();
    if (!enabled_ || !clock_.isValid())
        return;
    // The clock is read at every step (a few tens of nanoseconds): a stride fitted to fast
    // steps once left a run whose steps then slowed down without a line for minutes.
    const int64_t ms = clock_.elapsed();
    if (ms < firstDraw_ || ms - lastDraw_ < kRedrawMs)
        return;
    lastDraw_ = ms;
    // With an amount, done/total is scaled onto it: done 50 of total 200 with an amount of 4096
    // bytes shows 1024. A done past total is held at total.
    int64_t shown = std::max<int64_t>(done, 0);
    if (amount_ > 0)
        shown = total > 0
                    ? int64_t(double(std::min(shown, total)) / double(total) * double(amount_))
                    : 0;
    // "\r" returns to column 0, and ESC [K erases what a longer earlier line left behind.
    WriteAll(fd_, (u'\r' + Line(shown, amount_, unit_, ms) + QStringLiteral("\x1b[K")).toUtf8());
    drawn_ = true;
    gShown = this;
}

void ToolProgress::End()
{
    if (drawn_)
        WriteAll(fd_, QByteArrayLiteral("\r\x1b[K"));
    drawn_ = false;
    // An invalid clock makes Step draw nothing until the next Begin.
    clock_.invalidate();
}

void ToolProgress::MakeRoom()
{
    // Clears whichever meter drew last, so other output starts on an empty line; that meter's next
    // due Step draws it again.
    if (gShown && gShown->drawn_) {
        WriteAll(gShown->fd_, QByteArrayLiteral("\r\x1b[K"));
        gShown->drawn_ = false;
    }
}

QString ToolProgress::Line(int64_t done, int64_t amount, Unit unit, int64_t ms)
{
    // The rate is done per elapsed second. 2048 of 4096 bytes after 2000 ms gives 1.0 KB/s and
    // "0:02 left".
    const double perSecond = ms > 0 && done > 0 ? double(done) * 1000.0 / double(ms) : 0;
    if (amount <= 0) {
        // Nothing to measure against: what is done and how fast.
        QString line = Amount(double(done), unit);
        if (perSecond > 0)
            line += QStringLiteral("  ") + Amount(perSecond, unit) + QStringLiteral("/s");
        return line;
    }
    const int percent = int(done * 100 / amount);
    QString line = QString::number(percent).rightJustified(3) + QStringLiteral("%  ") +
                   Amount(double(done), unit) + QStringLiteral(" of ") +
                   Amount(double(amount), unit);
    if (perSecond > 0)
        line += QStringLiteral("  ") + Amount(perSecond, unit) + QStringLiteral("/s  ") +
                Duration(int64_t(double(amount - done) / perSecond + 0.5)) +
                QStringLiteral(" left");
    return line;
}

std::function<void(int64_t, int64_t)> ToolProgressHook(ToolContext& context, int64_t amount,
                                                       ToolProgress::Unit unit)
{
    ToolProgress* meter = context.progress;
    // Without a meter, each call still makes the stop check.
    if (meter)
        meter->Begin(amount, unit);
    return [meter](int64_t done, int64_t total) {
        if (meter)
            meter->Step(done, total);
        else
            ThrowIfToolStopped();
    };
}

std::function<void(int64_t, int64_t)> ToolProgressHook(ToolContext& context, const QString& file)
{
    // The amount is the file's size in bytes; a file that does not exist gives 0, so only the
    // amount done and the rate are shown.
    return ToolProgressHook(context, QFileInfo(FromNativeSeparators(file)).size());
}

std::function<bool(int64_t, int64_t)> ToolProgressGoing(ToolContext& context, int64_t amount,
                                                        ToolProgress::Unit unit)
{
    auto hook = ToolProgressHook(context, amount, unit);
    // Always reports going on; a stop ends the run by the throw from the stop check instead.
    return [hook = std::move(hook)](int64_t done, int64_t total) {
        hook(done, total);
        return true;
    };
}

ToolFilesProgress::ToolFilesProgress(ToolContext& context, int64_t count)
    : meter_(context.progress), count_(count)
{
    if (meter_)
        meter_->Begin(count, ToolProgress::Unit::Files);
}

void ToolFilesProgress::File(int64_t index)
{
    // Step(0, 1) places the meter at the start of file `index`.
    index_ = index;
    Step(0, 1);
}

void ToolFilesProgress::Step(int64_t done, int64_t total)
{
    if (!meter_) {
        ThrowIfToolStopped();
        return;
    }
    // Each file counts as kFileSteps (2^20). Index 2 of 4, half done, gives 2.5 × 2^20 of 4 ×
    // 2^20, which the meter shows as 2 files of 4.
    const int64_t within = total > 0 ? int64_t(double(std::clamp<int64_t>(done, 0, total)) /
                                               double(total) * double(kFileSteps))
                                     : 0;
    meter_->Step(index_ * kFileSteps + within, count_ * kFileSteps);
}

std::function<bool(int64_t, int64_t)> ToolFilesProgress::Going()
{
    // The function holds `this`, so this object must outlive every call to it.
    return [this](int64_t done, int64_t total) {
        Step(done, total);
        return true;
    };
}

}  // namespace kolbran
