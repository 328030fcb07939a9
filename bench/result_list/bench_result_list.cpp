// Builds the search result list of the real main window, offscreen, for a text in a file and
// prints the list's heading, the time it took and the peak resident memory before and after.
// Usage: bench_result_list FILE TEXT
#include "core/AppState.h"
#include "core/Fonts.h"
#include "core/Prompter.h"
#include "viewer/ResultList.h"
#include "viewer/ui/KenIchi.h"
#include "viewer/ui/LogFile.h"
#include "viewer/ui/SearchWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_result_list FILE TEXT\n");
        return 2;
    }
    kolbran::InstallFontSubstitutions();
    QTemporaryDir settings;
    kolbran::NonInteractivePrompter prompter;
    kolbran::AppState state(prompter);
    state.SettingsFolder = settings.path();
    kolbran::LogFile window(state, QString());
    window.show();
    if (!window.OpenPath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const long opened = PeakKb();
    state.SearchString = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer clock;
    clock.start();
    kolbran::OpenResultList(state, &window);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QString heading;
    size_t listBytes = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<kolbran::KenIchi*>(widget)) {
            heading = list->Label4->text();
            listBytes = list->Results().MemoryBytes();
        }
    std::printf("lines %lld\n%s\nlist %.3f s, %zu bytes of entries\npeak RSS after open %ld KB, "
                "after the list %ld KB\n",
                static_cast<long long>(state.doc.LineCount), heading.toUtf8().constData(), seconds,
                listBytes, opened, PeakKb());
    return 0;
}
