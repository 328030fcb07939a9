#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <functional>

namespace kolbran {

struct ToolContext;

// The progress line of kolbran-tool on standard error: percentage, amount done, speed and
// time left, redrawn in place at most 10 times a second, first shown once the run has
// lasted a second, cleared when the run ends. Only when standard error is a terminal:
// scripts and logs see no byte of it.
class ToolProgress {
public:
    enum class Unit { Bytes, Files, Lines };

    // Shown on `fd` when it is a terminal (or always with `force`, for tests).
    explicit ToolProgress(int fd = 2, bool force = false);
    ~ToolProgress();
    ToolProgress(const ToolProgress&) = delete;
    ToolProgress& operator=(const ToolProgress&) = delete;

    bool Shown() const { return enabled_; }
    // A run of `amount` bytes (or files, lines) starts; 0 when the amount is not known
    // beforehand (the line then shows what is done and the speed). A run that begins while
    // the line of the one before is shown (the next phase of one subcommand) goes on
    // showing it.
    void Begin(int64_t amount, Unit unit = Unit::Bytes);
    // `done` of `total` in the run's own steps (records, lines, bytes...); shown as that
    // share of the amount (as `done` itself when the amount is not known). Also where a
    // stop signal ends the run.
    void Step(int64_t done, int64_t total);
    // Clears the line.
    void End();

    // Clears the line of the meter that shows one, before a message or a result line is
    // written to the same terminal; the next step draws it again.
    static void MakeRoom();

    // The line for `done` of `amount` after `ms` milliseconds.
    static QString Line(int64_t done, int64_t amount, Unit unit, int64_t ms);

private:
    int fd_;
    bool enabled_;
    bool drawn_ = false;
    Unit unit_ = Unit::Bytes;
    int64_t amount_ = 0;
    int64_t lastDraw_ = -1000;
    int64_t firstDraw_ = 1000;
    QElapsedTimer clock_;
};

// The step hook a subcommand hands its run: the context's progress line for a run of
// `amount` bytes (or files). Stops the run on a stop signal even without a line.
std::function<void(int64_t done, int64_t total)>
ToolProgressHook(ToolContext& context, int64_t amount,
                 ToolProgress::Unit unit = ToolProgress::Unit::Bytes);
// The same for a run over the bytes of `file`.
std::function<void(int64_t done, int64_t total)> ToolProgressHook(ToolContext& context,
                                                                  const QString& file);
// The same for the runs whose step answers whether to go on.
std::function<bool(int64_t done, int64_t total)>
ToolProgressGoing(ToolContext& context, int64_t amount,
                  ToolProgress::Unit unit = ToolProgress::Unit::Bytes);

// The progress of a run over `count` files, shown in files done: the file at `index`
// (from 0) has reached `done` of `total` of its own steps.
class ToolFilesProgress {
public:
    ToolFilesProgress(ToolContext& context, int64_t count);
    void File(int64_t index);
    void Step(int64_t done, int64_t total);
    // The step hook of the runs over one file that answer whether to go on.
    std::function<bool(int64_t done, int64_t total)> Going();

private:
    ToolProgress* meter_;
    int64_t count_;
    int64_t index_ = 0;
};

}  // namespace kolbran
