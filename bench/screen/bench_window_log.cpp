// Times the main window on a large log, offscreen: the open until the first screen shows,
// the open until the scan has the final line count, and 行へ移動 to the line before the last
// one. Prints the wall times, the line count, the text of the line gone to (to check it) and
// the peak resident memory of the process.
// Usage: bench_window_log FILE
#include "core/AppState.h"
#include "core/Fonts.h"
#include "core/Prompter.h"
#include "core/ui/WindowRegistry.h"
#include "viewer/GoToLine.h"
#include "viewer/Search.h"
#include "viewer/ui/LogFile.h"
#include "viewer/ui/SearchWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_window_log FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    kolbran::InstallFontSubstitutions();

    QTemporaryDir settings;
    kolbran::NonInteractivePrompter prompter;
    kolbran::AppState state(prompter);
    state.SettingsFolder = settings.path();
    kolbran::RegisterSearchWindows(state);
    kolbran::LogFile window(state, QString());
    state.settings.LinesPerScreen = 56;
    window.LayOutHeights();
    window.show();

    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    QElapsedTimer clock;
    double firstScreen = -1;
    QObject::connect(text, &QPlainTextEdit::textChanged, [&] {
        if (firstScreen < 0 && !text->document()->isEmpty())
            firstScreen = double(clock.nsecsElapsed()) / 1e9;
    });

    clock.start();
    if (!window.OpenPath(path)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const double fullIndex = double(clock.nsecsElapsed()) / 1e9;
    const auto count = static_cast<long long>(state.doc.LineCount);

    const auto view = kolbran::MainWindowSearchView(&window);
    QElapsedTimer go;
    go.start();
    kolbran::GoToLine(state, *view, count - 1);
    const double goSeconds = double(go.nsecsElapsed()) / 1e9;
    const QString shown = text->textCursor().block().text();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lines %lld\n", count);
    std::printf("first screen %.3f s\n", firstScreen);
    std::printf("full index %.3f s\n", fullIndex);
    std::printf("go to line %lld %.4f s: %s\n", count - 1, goSeconds, shown.left(60).toUtf8().constData());
    std::printf("peak RSS %ld KB\n", usage.ru_maxrss);
    window.close();
    return 0;
}
