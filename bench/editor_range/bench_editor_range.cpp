// Times the editor's range load (the lines around the main view's top line, as the editor
// opens on them, 120 before and 240 after) on an indexed document: at line 1 (241 lines), at
// line 121 (the first 361 lines) and at LINE far down the file (361 lines).
// Three measures of each:
//   load   the range read and decoded (LoadEditRange), nothing shown;
//   show   what the user waits for when the editor goes to a range (F5/F6, or its opening
//          after the window is built): the range loaded, put in the text box, the anchor line
//          scrolled to the top and the box painted;
//   open   the whole editor window built on the range and painted.
// Usage: bench_editor_range FILE [LINE [RUNS]] (QT_QPA_PLATFORM=offscreen on a machine without
// a screen); prints the best and median wall time in milliseconds of each, and the range.
#include "core/AppState.h"
#include "core/Prompter.h"
#include "editor/EditorText.h"
#include "editor/ui/KanEdit.h"
#include "viewer/LineLoader.h"
#include "viewer/ViewerHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Times {
    double best = 0, median = 0;
};

Times Measure(int runs, const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

void Print(const char* what, int64_t anchor, const Times& t, const kolbran::EditRange& range)
{
    std::printf("%s line %lld: best %.3f ms, median %.3f ms, lines %d-%d, %lld characters\n", what,
                static_cast<long long>(anchor), t.best, t.median, int(range.FirstLine), int(range.LastLine),
                static_cast<long long>(range.Text.size()));
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_editor_range FILE [LINE [RUNS]]\n");
        return 2;
    }
    const int64_t line = argc > 2 ? std::atoll(argv[2]) : 900000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
    kolbran::NonInteractivePrompter prompter;
    kolbran::AppState state(prompter);
    kolbran::ViewerHost host;
    state.settings.EditorLinesBefore = 120;  // the defaults
    state.settings.EditorLinesAfter = 240;
    kolbran::PrOpen(state, host, QString::fromLocal8Bit(argv[1]));
    if (!state.doc.HasFile()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const int64_t anchors[] = {1, 121, line};
    kolbran::EditRange range;
    for (const int64_t anchor : anchors) {
        const Times t = Measure(runs, [&] { range = kolbran::LoadEditRange(state, anchor, 120, 240); });
        Print("load", anchor, t, range);
    }

    // One window, moved from range to range as F5/F6 move it.
    kolbran::KanEdit editor(state, host, nullptr, 600);
    editor.show();
    QApplication::processEvents();
    for (const int64_t anchor : anchors) {
        const Times t = Measure(runs, [&] {
            state.doc.TopLine = anchor;
            editor.DispText();
            editor.ScrollToAnchor();
            editor.Text1->viewport()->repaint();
        });
        Print("show", anchor, t, editor.Range());
    }
    editor.hide();

    for (const int64_t anchor : anchors) {
        const Times t = Measure(std::max(1, runs / 10), [&] {
            state.doc.TopLine = anchor;
            kolbran::KanEdit window(state, host, nullptr, 600);
            window.show();
            window.repaint();
            range = window.Range();
        });
        Print("open", anchor, t, range);
    }
    return 0;
}
