/*
 * Counts nested long runs in the shared AppState and in each window's RunCloser, and sets BusyFlag
 * for as long as a LongRun object lives. Its destructor puts back BusyFlag and every command it
 * disabled. RunsChanged fires only when RunsGoing goes from 0 to 1 and from 1 back to 0. RunCloser
 * turns a close asked for during a run into a cancel. The window's close slot then runs once the
 * handler calls CloseIfAsked after the run has ended.
 */
#include "core/LongRun.h"

#include "core/AppState.h"

#include <QObject>
#include <QVariant>

namespace kolbran {

LongRun::LongRun(AppState& state, RunCloser* window)
    : state_(state), window_(window), outerBusy_(state.BusyFlag)
{
    if (window_)
        ++window_->runs_;
    state_.BusyFlag = true;
    // Post-increment: only the run that lifts the count from 0 calls RunsChanged(true), and a
    // nested run sees 1 and stays silent.
    if (state_.RunsGoing++ == 0 && state_.RunsChanged)
        state_.RunsChanged(true);
}

LongRun::~LongRun()
{
    // Later disables first, so that a command disabled twice ends as it was at the start.
    for (auto it = disabled_.crbegin(); it != disabled_.crend(); ++it)
        if (it->first)
            it->first->setProperty("enabled", it->second);
    state_.BusyFlag = outerBusy_;
    // The guard keeps runs_ from going below zero when SetRunning(false) has reset it while this
    // run lived.
    if (window_ && window_->runs_ > 0)
        --window_->runs_;
    if (--state_.RunsGoing == 0 && state_.RunsChanged)
        state_.RunsChanged(false);
}

void LongRun::Disable(QObject* command)
{
    if (!command)
        return;
    // An invalid QVariant means the object has no enabled property, so it is neither recorded nor
    // touched.
    const QVariant enabled = command->property("enabled");
    if (!enabled.isValid())
        return;
    disabled_.append({QPointer<QObject>(command), enabled.toBool()});
    command->setProperty("enabled", false);
}

bool LongRun::Going() const
{
    return state_.BusyFlag;
}

RunCloser::RunCloser(AppState& state, QObject* window, std::function<void()> cancel)
    : state_(state), window_(window), cancel_(std::move(cancel))
{
}

bool RunCloser::PutOffClose()
{
    if (!Running())
        return false;
    closeAsked_ = true;
    if (cancel_)
        cancel_();
    else
        state_.BusyFlag = false;
    return true;
}

void RunCloser::CloseIfAsked()
{
    if (!closeAsked_ || Running())
        return;
    closeAsked_ = false;
    // window_ is a QPointer, so a window already destroyed is skipped; invokeMethod calls its
    // close slot by name.
    if (window_)
        QMetaObject::invokeMethod(window_, "close");
}

bool RunGoing(const AppState& state)
{
    return state.RunsGoing > 0;
}

}  // namespace kolbran
