#include "common/ScriptedPrompter.h"
#include "core/AppState.h"
#include "core/LongRun.h"

#include <QAction>
#include <QGuiApplication>
#include <QWindow>

#include <optional>

#include <gtest/gtest.h>

using namespace kolbran;

// Runs never clear each other's flag, and each gives back only what it disabled.
TEST(LongRun, NestedRunsRestoreWhatEachChanged)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QGuiApplication app(argc, argv);
    test::ScriptedPrompter prompter;
    AppState state(prompter);
    QStringList changes;
    state.RunsChanged = [&changes](bool going) { changes.append(going ? QStringLiteral("on") : QStringLiteral("off")); };
    QAction save, layout, alreadyOff;
    alreadyOff.setEnabled(false);
    {
        LongRun outer(state);
        outer.Disable(&save);
        outer.Disable(&alreadyOff);
        EXPECT_TRUE(state.BusyFlag);
        EXPECT_TRUE(RunGoing(state));
        {
            LongRun inner(state);
            inner.Disable(&layout);
            inner.Disable(&save);  // disabled twice: still off after the inner run
            EXPECT_EQ(state.RunsGoing, 2);
        }
        EXPECT_TRUE(state.BusyFlag);  // the inner end left the outer run going
        EXPECT_TRUE(layout.isEnabled());
        EXPECT_FALSE(save.isEnabled());
        state.BusyFlag = false;  // a cancel
        EXPECT_FALSE(outer.Going());
    }
    EXPECT_FALSE(state.BusyFlag);
    EXPECT_FALSE(RunGoing(state));
    EXPECT_TRUE(save.isEnabled());
    EXPECT_FALSE(alreadyOff.isEnabled());
    EXPECT_EQ(changes, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
}

namespace {
// Counts the close events a window gets.
class CloseCounter final : public QObject {
public:
    int closes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};
}  // namespace

// A close asked for during a window's run cancels the run and closes the window once, when
// the last of its runs has ended; with no run the window closes at once.
TEST(LongRun, ACloseDuringARunWaitsForItsEnd)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QGuiApplication app(argc, argv);
    test::ScriptedPrompter prompter;
    AppState state(prompter);

    struct Case {
        const char* what;
        bool customCancel;
        int runs;  // runs of the window going when the close is asked (nested)
    };
    for (const Case c : {Case{"idle", false, 0}, Case{"one run", false, 1},
                         Case{"own cancel", true, 1}, Case{"nested runs", false, 2}}) {
        SCOPED_TRACE(c.what);
        QWindow window;
        window.create();
        CloseCounter counter;
        window.installEventFilter(&counter);
        int cancels = 0;
        RunCloser closer(state, &window,
                         c.customCancel ? std::function<void()>([&] { ++cancels; }) : nullptr);
        state.BusyFlag = false;
        if (c.runs == 0) {
            EXPECT_FALSE(closer.PutOffClose());
            EXPECT_FALSE(closer.CloseAsked());
            continue;
        }
        {
            LongRun outer(state, &closer);
            std::optional<LongRun> inner;
            if (c.runs == 2)
                inner.emplace(state, &closer);
            EXPECT_TRUE(closer.Running());
            EXPECT_TRUE(closer.PutOffClose());
            EXPECT_TRUE(closer.CloseAsked());
            EXPECT_EQ(state.BusyFlag, c.customCancel);  // the default cancel clears BusyFlag
            EXPECT_EQ(cancels, c.customCancel ? 1 : 0);
            inner.reset();
            closer.CloseIfAsked();  // the outer run still goes on
            EXPECT_EQ(counter.closes, 0);
        }
        EXPECT_FALSE(closer.Running());
        EXPECT_EQ(RunGoing(state), false);
        closer.CloseIfAsked();
        closer.CloseIfAsked();
        EXPECT_EQ(counter.closes, 1);
        EXPECT_FALSE(closer.CloseAsked());
    }
}
