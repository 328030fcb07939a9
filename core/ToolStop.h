#pragma once

namespace kolbran {

// kolbran-tool stopped by SIGINT or SIGTERM. While a ToolStopSignals lives, either signal
// only records its number; the run's next step (YieldToEventLoop, a progress step) then
// throws ToolStopped, so the run unwinds as on an error: outputs not committed
// (QSaveFile, TempOutput) are discarded and every target keeps its old bytes. main()
// ends with 128 + the signal's number.
struct ToolStopped {
    int signal;
};

class ToolStopSignals {
public:
    ToolStopSignals();
    ~ToolStopSignals();
    ToolStopSignals(const ToolStopSignals&) = delete;
    ToolStopSignals& operator=(const ToolStopSignals&) = delete;
    // The signal that stopped the run, 0 when none came.
    static int Signal();
    static bool Stopped() { return Signal() != 0; }

private:
    void (*previousInt_)(int);
    void (*previousTerm_)(int);
};

// Throws ToolStopped when a stop signal came while the handlers are installed; a load of
// one flag otherwise, cheap enough for every step of a run.
void ThrowIfToolStopped();
// A run's step hook that only stops it (for the runs whose step answers whether to go on).
inline bool ToolGoing(long long = 0, long long = 0)
{
    ThrowIfToolStopped();
    return true;
}

}  // namespace kolbran
