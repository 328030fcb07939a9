// Times the compare window on two files, offscreen: the run with its listing, the longest
// wait of the event loop while it runs (a timer asks every millisecond), and the peak
// resident set. Usage: bench_compare_window OLD NEW [--minimal]
#include "compare/ui/COMP.h"
#include "core/AppState.h"
#include "core/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <time.h>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_compare_window OLD NEW [--minimal]\n");
        return 2;
    }
    QTemporaryDir settings;
    kolbran::NonInteractivePrompter prompter;
    kolbran::AppState state(prompter);
    state.SettingsFolder = settings.path();
    kolbran::COMP window(state);
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QString::fromLocal8Bit(argv[1]));
    window.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QString::fromLocal8Bit(argv[2]));
    window.findChild<QCheckBox*>(QStringLiteral("Check1"))
        ->setChecked(argc > 3 && std::strcmp(argv[3], "--minimal") == 0);

    // The wall clock also counts the time other processes held the processor: the wait is
    // given in this thread's processor time too.
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    double lastCpu = cpuMs(), longestCpu = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        const double cpu = cpuMs();
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastCpu = cpu;
    });
    clock.start();
    tick.start();
    // 実行: returns when the listing is complete.
    window.findChild<QPushButton*>(QStringLiteral("Command4"))->click();
    const qint64 total = clock.elapsed();
    longest = std::max(longest, total - last);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("run %.3f s, longest wait of the event loop %lld ms (%.0f ms of processor time), "
                "peak RSS %ld MB, CPU %.2f s\n",
                double(total) / 1e3, static_cast<long long>(longest), longestCpu, usage.ru_maxrss / 1024,
                double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    return 0;
}
