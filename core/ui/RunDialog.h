#pragma once

#include "core/LongRun.h"

#include <QDialog>

class QCloseEvent;

namespace kolbran {

struct AppState;

// A dialog whose runs yield. Closing it while a run goes on (the title bar's close box,
// Escape, a close button) only cancels the run, and the dialog closes once the run has ended
// (RunCloser: the run's end calls CloseIfAsked). Closing() is called once the dialog really
// closes.
class RunDialog : public QDialog {
    Q_OBJECT
public:
    explicit RunDialog(AppState& state, QWidget* parent = nullptr);

    bool Running() const { return closer_.Running(); }

protected:
    // The closer to give the LongRun of a run, so that it counts as this dialog's run.
    RunCloser* Closer() { return &closer_; }
    // For a run not held by a LongRun of this dialog.
    void SetRunGoing(bool going) { closer_.SetRunning(going); }
    // Closes the dialog when a close was asked for during the run that just ended.
    void CloseIfAsked() { closer_.CloseIfAsked(); }
    bool CloseAsked() const { return closer_.CloseAsked(); }

    // What the dialog does as it closes (after any run).
    virtual void Closing() {}

    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    RunCloser closer_;
};

}  // namespace kolbran
