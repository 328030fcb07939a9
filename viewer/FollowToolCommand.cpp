// kolbran-tool follow: the last lines of a file, then its new lines as they are completed.
#include "core/AppState.h"
#include "core/TextForm.h"
#include "core/ToolProgress.h"
#include "core/ToolRegistry.h"
#include "core/ToolStop.h"
#include "viewer/Follow.h"

#include <QThread>

#include <cstdio>

namespace kolbran {

namespace {

// The name and size are looked at five times a second while nothing comes: a stat and an
// fstat, with no notification service that may be missing (network file systems).
constexpr unsigned long kIdlePollMs = 200;

const ToolSyntax kFollowSyntax{
    {{QStringLiteral("FILE"), QStringLiteral("the file to follow")}},
    {{{QStringLiteral("lines")},
      QStringLiteral("N"),
      QStringLiteral("the last N lines first (default 10)")},
     Hidden(ForceOption())},
};

int RunFollow(ToolContext& context, const ToolArguments& a)
{
    const QString file = a.Positional(0);
    const int64_t lines = a.Number(QStringLiteral("lines"), 0, kNoMaximum, 10);
    FileFollower follower(file, DetectsTextForm(context.state.settings));
    // Seeking the start of many last lines of a large file reads it backwards: the progress
    // line shows that, and is gone before the first line is printed.
    follower.Start(lines, ToolProgressHook(context, file));
    if (context.progress)
        context.progress->End();
    // Until a stop signal: ToolStopped unwinds to main(), which exits with 128 + signal.
    for (;;) {
        ThrowIfToolStopped();
        const FollowStep step = follower.Step();
        if (!step.text.isEmpty()) {
            std::fwrite(step.text.constData(), 1, size_t(step.text.size()), stdout);
            std::fflush(stdout);
        }
        for (const QString& notice : step.notices)
            ToolPrintError(QStringLiteral("kolbran-tool follow: ") + notice);
        if (!step.more)
            QThread::msleep(kIdlePollMs);
    }
}

}  // namespace

void RegisterFollowToolCommands(ToolRegistry& registry)
{
    registry.Add(QStringLiteral("follow"),
                 QStringLiteral("prints the last lines of FILE, then each new line as it is "
                                "completed, through rotation (until Ctrl+C)"),
                 kFollowSyntax, ReportingRuntimeErrors(RunFollow), false);
}

}  // namespace kolbran
