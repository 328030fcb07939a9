// Times the editor's range load (the lines around the main view's top line, as the editor
// opens on them, 120 before and 240 after) on an indexed document: at line 1 (241 lines), at
// line 121 (the first 361 lines) and at LINE far down the file (361 lines).
// Usage: bench_editor_range FILE [LINE [RUNS]]; prints the best and median wall time in
// milliseconds of each load, and the range each one gave.
#include "core/AppState.h"
#include "core/Prompter.h"
#include "editor/EditorText.h"
#include "viewer/LineLoader.h"
#include "viewer/ViewerHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Times {
    double best = 0, median = 0;
    kolbran::EditRange range;
};

Times Measure(const kolbran::AppState& state, int64_t anchor, int runs)
{
    std::vector<double> ms;
    Times t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        t.range = kolbran::LoadEditRange(state, anchor, 120, 240);  // the default lines before/after
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    t.best = ms.front();
    t.median = ms[ms.size() / 2];
    return t;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_editor_range FILE [LINE [RUNS]]\n");
        return 2;
    }
    const int64_t line = argc > 2 ? std::atoll(argv[2]) : 900000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
    kolbran::NonInteractivePrompter prompter;
    kolbran::AppState state(prompter);
    kolbran::ViewerHost host;
    kolbran::PrOpen(state, host, QString::fromLocal8Bit(argv[1]));
    if (!state.doc.HasFile()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    for (const int64_t anchor : {int64_t(1), int64_t(121), line}) {
        const Times t = Measure(state, anchor, runs);
        std::printf("line %lld: best %.3f ms, median %.3f ms, lines %d-%d, %lld characters\n",
                    static_cast<long long>(anchor), t.best, t.median, int(t.range.FirstLine),
                    int(t.range.LastLine), static_cast<long long>(t.range.Text.size()));
    }
    return 0;
}
