/*
 * Makes SIGINT and SIGTERM only record their number while at least one ToolStopSignals lives. Each
 * object installs the handlers and restores the ones it replaced, so nested objects must end in
 * the reverse order of their start.
 */
#include "core/ToolStop.h"

#include <csignal>

namespace kolbran {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
// Installed handlers (nested ToolStopSignals, e.g. main()'s and a print run's).
int gInstalled = 0;

extern "C" void OnStopSignal(int signal)
{
    gStopSignal = signal;
}

}  // namespace

ToolStopSignals::ToolStopSignals()
{
    ++gInstalled;
    previousInt_ = std::signal(SIGINT, OnStopSignal);
    previousTerm_ = std::signal(SIGTERM, OnStopSignal);
}

ToolStopSignals::~ToolStopSignals()
{
    std::signal(SIGINT, previousInt_);
    std::signal(SIGTERM, previousTerm_);
    // Only the outermost end clears the flag, so a stop seen during a nested run still reaches the
    // run around it.
    if (--gInstalled == 0)
        gStopSignal = 0;
}

int ToolStopSignals::Signal()
{
    return gStopSignal;
}

void ThrowIfToolStopped()
{
    if (gStopSignal != 0 && gInstalled > 0)
        throw ToolStopped{gStopSignal};
}

}  // namespace kolbran
