#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace kolbran {

struct AppState;
class RunCloser;

// One long run that yields to the event loop (a dump, a restore, a scan, a conversion…).
// While it lives: BusyFlag is set, AppState::RunsGoing counts it, and the commands given to
// Disable are disabled (those that could start another run, change what this one uses, or
// close it; never the one that cancels it). The first run to start calls
// AppState::RunsChanged(true), by which the main window disables its own commands; the
// last one to end calls RunsChanged(false).
//
// At its end the run puts back only what it changed: each command it disabled gets its
// earlier enabled state, and BusyFlag the value it had before (so an inner run's end never
// clears an outer run's flag). Cancelling is clearing BusyFlag, as before.
class LongRun {
public:
    explicit LongRun(AppState& state, RunCloser* window = nullptr);
    ~LongRun();
    LongRun(const LongRun&) = delete;
    LongRun& operator=(const LongRun&) = delete;

    // A QAction or a QWidget (anything with an "enabled" property).
    void Disable(QObject* command);
    template <typename List>
    void DisableAll(const List& commands)
    {
        for (auto* c : commands)
            Disable(c);
    }
    // false once the run was cancelled (BusyFlag cleared).
    bool Going() const;

private:
    AppState& state_;
    RunCloser* window_;
    bool outerBusy_;
    QList<std::pair<QPointer<QObject>, bool>> disabled_;
};

// The runs of one window. A close asked for while one of them goes on (the close box, Escape,
// a close button) only cancels the run, and the window closes once the run has ended: the
// handler that ran it calls CloseIfAsked, after its own clean-up. A run held by a LongRun
// given this object counts by itself; others say so with SetRunning.
class RunCloser {
public:
    // `window` is closed through its close() slot; `cancel` stops the run (by default it
    // clears BusyFlag).
    RunCloser(AppState& state, QObject* window, std::function<void()> cancel = {});

    bool Running() const { return runs_ > 0; }
    void SetRunning(bool going) { runs_ = going ? 1 : 0; }
    // For the window's close handler: true when the close is put off (the run was asked to
    // stop); false when nothing runs and the window may close now.
    bool PutOffClose();
    bool CloseAsked() const { return closeAsked_; }
    // Closes the window when a close was put off and no run goes on any more.
    void CloseIfAsked();

private:
    friend class LongRun;
    AppState& state_;
    QPointer<QObject> window_;
    std::function<void()> cancel_;
    int runs_ = 0;
    bool closeAsked_ = false;
};

// true while any long run is going on.
bool RunGoing(const AppState& state);

}  // namespace kolbran
