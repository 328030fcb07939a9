// kolbran-tool's progress line and its stop by SIGINT / SIGTERM, on the real program: the
// line shows on a terminal only, and a stopped run leaves the old target and no temporary
// file, with the shell's exit status for the signal.
#include "core/ToolProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

using kolbran::ToolProgress;

// A zero-filled sparse file whose dump lasts far longer than any test waits for it.
QString BigSparseFile(const QTemporaryDir& dir, const QString& name = QStringLiteral("big.bin"),
                      qint64 gigabytes = 64)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(gigabytes << 30))
        return {};
    return path;
}

// Bytes the process `pid` has written so far (its temporary output may have no name).
qint64 Written(pid_t pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar: "))
            return line.mid(7).toLongLong();
    return 0;
}

// The files of `dir` other than `keep`.
QStringList Others(const QString& dir, const QStringList& keep)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& k : keep)
        names.removeAll(k);
    return names;
}

// Waits (polling, bounded) until `ready` holds; false when the child ended first.
template <typename Ready> bool WaitUntil(pid_t pid, Ready ready)
{
    for (int i = 0; i < 18000; ++i) {  // at most three minutes (a loaded machine)
        if (ready())
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
        poll(nullptr, 0, 10);
    }
    return false;
}

// Seconds since the process `pid` started (from /proc), -1 when it is gone.
double RunSeconds(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis; starttime is field 22.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double started = fields[19].toDouble() / double(sysconf(_SC_CLK_TCK));
    return uptime.readAll().split(' ').value(0).toDouble() - started;
}

int ExitStatus(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::vector<std::string> DumpArgs(const QString& source, const QString& target)
{
    return {KOLBRAN_TOOL, "dump", source.toStdString(), "-o", target.toStdString(), "--force"};
}

void Exec(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Reads what waits on the pseudo-terminal `master` into `seen`, without waiting for more.
void ReadWaiting(int master, std::string& seen)
{
    char buffer[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, size_t(n));
    }
}

// Reads the pseudo-terminal `master` into `seen` until `mark` is in it (true) or the program
// on it ends first (false). Reading as it comes keeps the program from waiting on a full
// terminal.
bool WaitForOutput(pid_t pid, int master, std::string& seen, const char* mark)
{
    return WaitUntil(pid, [&] {
        ReadWaiting(master, seen);
        return seen.find(mark) != std::string::npos;
    });
}

// Reads `fd` into `text` until the program closes it (a pseudo-terminal's master reads an
// error then, a pipe its end).
void ReadToEnd(int fd, std::string& text)
{
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
}

TEST(ToolProgressLine, ShowsShareAmountSpeedAndTimeLeft)
{
    const struct {
        int64_t done, amount;
        ToolProgress::Unit unit;
        int64_t ms;
        const char* line;
    } cases[] = {
        {50LL << 20, 100LL << 20, ToolProgress::Unit::Bytes, 1000,
         " 50%  50.0 MB of 100.0 MB  50.0 MB/s  0:01 left"},
        {0, 3LL << 30, ToolProgress::Unit::Bytes, 1500, "  0%  0 B of 3.0 GB"},
        {1LL << 30, 4LL << 30, ToolProgress::Unit::Bytes, 1200 * 1000,
         " 25%  1.0 GB of 4.0 GB  873.8 KB/s  1:00:00 left"},
        {30, 40, ToolProgress::Unit::Files, 3000,
         " 75%  30 files of 40 files  10 files/s  0:01 left"},
        {100, 100, ToolProgress::Unit::Bytes, 2000, "100%  100 B of 100 B  50 B/s  0:00 left"},
        {150000, 300000, ToolProgress::Unit::Lines, 3000,
         " 50%  150000 lines of 300000 lines  50000 lines/s  0:03 left"},
        // No total known yet (compare's reading): what is done and how fast.
        {8192, 0, ToolProgress::Unit::Lines, 2000, "8192 lines  4096 lines/s"},
        {0, 0, ToolProgress::Unit::Lines, 1500, "0 lines"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolProgress::Line(c.done, c.amount, c.unit, c.ms).toStdString(), c.line)
            << c.line;
}

// On a pseudo-terminal the line appears once the run has lasted a second; SIGINT then
// stops the dump, the line is cleared, and the old target stays.
TEST(ToolInterrupt, ProgressOnTerminalThenSigintKeepsOldTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = BigSparseFile(dir);
    ASSERT_FALSE(source.isEmpty());
    const QString target = dir.filePath(QStringLiteral("old.DMP"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old bytes\r\n");
    }
    const auto args = DumpArgs(source, target);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0)
        Exec(args);
    std::string seen;
    EXPECT_TRUE(WaitForOutput(pid, master, seen, "%")) << seen;
    kill(pid, SIGINT);
    ReadToEnd(master, seen);
    EXPECT_EQ(ExitStatus(pid), 130);
    close(master);
    EXPECT_LT(seen.find('\r'), seen.find('%')) << seen;  // drawn from the line's start
    EXPECT_NE(seen.find(" of 64.0 GB"), std::string::npos) << seen;
    EXPECT_TRUE(seen.ends_with("\r\x1b[K")) << seen;  // the line is cleared at the end
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old bytes\r\n"));
    EXPECT_EQ(Others(dir.path(), {"big.bin", "old.DMP"}), QStringList());
}

// Standard error on a pipe sees nothing of the progress line, however long the run; both
// stop signals leave the old target and no temporary file, and exit with 128 + the signal.
TEST(ToolInterrupt, PipeGetsNoLineAndSignalsKeepOldTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = BigSparseFile(dir);
    ASSERT_FALSE(source.isEmpty());
    const QString target = dir.filePath(QStringLiteral("old.DMP"));
    const QStringList keep{QStringLiteral("big.bin"), QStringLiteral("old.DMP")};
    const struct {
        int signal;
        int status;
        qint64 before;  // bytes the run writes before the signal
    } cases[] = {{SIGINT, 130, 1 << 20}, {SIGTERM, 143, 1 << 20}, {SIGTERM, 143, qint64(1) << 30}};
    for (const auto& c : cases) {
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old bytes\r\n");
        }
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        const auto args = DumpArgs(source, target);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(err[1], 2);
            close(err[0]);
            close(err[1]);
            Exec(args);
        }
        close(err[1]);
        EXPECT_TRUE(WaitUntil(pid, [&] { return Written(pid) >= c.before; })) << c.signal;
        kill(pid, c.signal);
        std::string text;
        ReadToEnd(err[0], text);
        close(err[0]);
        EXPECT_EQ(ExitStatus(pid), c.status) << c.signal;
        // Today's messages only (the overwrite question --force answers), no progress line.
        EXPECT_EQ(text.find('\r'), std::string::npos) << c.signal << text;
        EXPECT_EQ(text.find('%'), std::string::npos) << c.signal << text;
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old bytes\r\n")) << c.signal;
        EXPECT_EQ(Others(dir.path(), keep), QStringList()) << c.signal;
    }
}

// The long runs of the other subcommands, each on inputs that keep it busy far longer than
// the test waits: the progress line on a terminal, none on a pipe, and a stop by signal that
// keeps the old target and leaves no temporary file (the disk index of the no-limit runs
// included).
struct LongRun {
    const char* name;
    // Makes the inputs in the folder; returns the subcommand's arguments, "OUT" standing for
    // the old target.
    std::function<std::vector<std::string>(const QTemporaryDir&)> setUp;
    bool hasTarget;
    // The files the run keeps beside the target (its inputs, pieces it completed).
    std::function<bool(const QString& name)> kept;
};

// Sparse files of `gigabytes` zero bytes in the folder "files" of `dir`.
void SparseFiles(const QTemporaryDir& dir, const QStringList& names, qint64 gigabytes)
{
    QDir().mkpath(dir.filePath(QStringLiteral("files")));
    for (const QString& name : names) {
        QFile f(dir.filePath(QStringLiteral("files/") + name));
        if (f.open(QIODevice::WriteOnly))
            f.resize(gigabytes << 30);
    }
}

// Zero bytes, except a '#' at the start of every 4,096: every line of it differs from a line
// of zeros.
QString MarkedSparseFile(const QTemporaryDir& dir, const QString& name, qint64 lines)
{
    const QString path = dir.filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return {};
    bool ok = ftruncate(fd, lines * 4096) == 0;
    for (qint64 i = 0; ok && i < lines; ++i)
        ok = pwrite(fd, "#", 1, i * 4096) == 1;
    ::close(fd);
    return ok ? path : QString();
}

std::vector<LongRun> LongRuns()
{
    const auto s = [](const QString& q) { return q.toStdString(); };
    // The loader shows its progress (and sees a stop) every 1/14 of a file of long lines.
    const auto bigLines = [](const QTemporaryDir& dir) {
        return BigSparseFile(dir, QStringLiteral("z.bin"), 4).toStdString();
    };
    const auto only = [](QStringList names) {
        return [names](const QString& n) { return names.contains(n); };
    };
    return {
        {"split",
         [=](const QTemporaryDir& dir) {
             return std::vector<std::string>{"split", s(BigSparseFile(dir)), "--size-kb", "204800",
                                             "--force"};
         },
         false,
         // Pieces already put in place stay, each whole (checked by the caller's size test).
         [](const QString& n) {
             return n == QStringLiteral("big.bin") || n.startsWith(QStringLiteral("big."));
         }},
        {"join",
         [=](const QTemporaryDir& dir) {
             BigSparseFile(dir, QStringLiteral("p.001"), 32);
             return std::vector<std::string>{"join",
                                             s(BigSparseFile(dir, QStringLiteral("p.002"), 32)),
                                             "-o", "OUT", "--force"};
         },
         true, only({"p.001", "p.002"})},
        {"compare",
         [=](const QTemporaryDir& dir) {
             return std::vector<std::string>{
                 "compare",
                 s(BigSparseFile(dir, QStringLiteral("old.bin"), 2)),
                 s(MarkedSparseFile(dir, QStringLiteral("new.bin"), 300000)),
                 "-o",
                 "OUT",
                 "--force"};
         },
         true, only({"old.bin", "new.bin"})},
        {"multi-find",
         [=](const QTemporaryDir& dir) {
             SparseFiles(dir, {"a.txt", "b.txt"}, 16);
             return std::vector<std::string>{"multi-find", "needle", s(dir.filePath("files")),
                                             "-o",         "OUT",    "--force"};
         },
         true, only({"a.txt", "b.txt"})},
        {"multi-replace",
         [=](const QTemporaryDir& dir) {
             SparseFiles(dir, {"a.txt", "b.txt"}, 2);
             return std::vector<std::string>{
                 "multi-replace", s(dir.filePath("files")), "--from", "needle", "--to", "pin"};
         },
         false, only({"a.txt", "b.txt"})},
        {"multi-delete-lines",
         [=](const QTemporaryDir& dir) {
             SparseFiles(dir, {"a.txt", "b.txt", "c.txt", "d.txt"}, 2);
             return std::vector<std::string>{"multi-delete-lines", s(dir.filePath("files")),
                                             "--rule", "#=1"};
         },
         false, only({"a.txt", "b.txt", "c.txt", "d.txt"})},
        {"index --no-limit",
         [=](const QTemporaryDir& dir) {
             return std::vector<std::string>{"index", bigLines(dir), "--no-limit"};
         },
         false, only({"z.bin"})},
        {"replace",
         [=](const QTemporaryDir& dir) {
             return std::vector<std::string>{"replace", "needle", "pin",    bigLines(dir),
                                             "-o",      "OUT",    "--force"};
         },
         true, only({"z.bin"})},
        {"splice",
         [=](const QTemporaryDir& dir) {
             return std::vector<std::string>{"splice",   bigLines(dir), "1",   "1",
                                             "--delete", "-o",          "OUT", "--force"};
         },
         true, only({"z.bin"})},
        {"print",
         [=](const QTemporaryDir& dir) {
             return std::vector<std::string>{"print", bigLines(dir), "-o", "OUT", "--force"};
         },
         true, only({"z.bin"})},
    };
}

// kolbran-tool --settings-dir DIR ARGS…, with "OUT" made the target's path.
std::vector<std::string> ToolArgs(const QTemporaryDir& dir, std::vector<std::string> args,
                                  const QString& target)
{
    std::vector<std::string> all{KOLBRAN_TOOL, "--settings-dir", dir.path().toStdString()};
    for (std::string& a : args)
        all.push_back(a == "OUT" ? target.toStdString() : a);
    return all;
}

// What a stopped run must leave: the old target, its inputs, whole pieces, nothing else (in
// the folder and in the multi-file runs' own folder).
void ExpectLeftAsItWas(const QTemporaryDir& dir, const LongRun& run, const QString& target)
{
    if (run.hasTarget) {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old bytes\r\n"));
    }
    for (const QString& folder : {dir.path(), dir.filePath(QStringLiteral("files"))}) {
        const QStringList names =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& n : names) {
            if (folder == dir.path() && n == QFileInfo(target).fileName())
                continue;
            EXPECT_TRUE(run.kept(n)) << "left behind: " << n.toStdString();
            if (n.startsWith(QStringLiteral("big.")) && n != QStringLiteral("big.bin")) {
                EXPECT_EQ(QFileInfo(QDir(folder).filePath(n)).size(), qint64(204800) * 1024)
                    << "a piece cut short: " << n.toStdString();
            }
        }
    }
}

// A long run started in a folder of its own, its old target in place. The run is stopped
// (SIGKILL) when it goes unless the test has seen its end.
struct Started {
    LongRun run;
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QString target;
    pid_t pid = -1;
    int fd = -1;         // the pseudo-terminal's master, or the read end of standard error's pipe
    std::string output;  // what it wrote there
    int status = -1;     // its exit status once it has ended (1000 + signal when killed)

    explicit Started(LongRun r) : run(std::move(r)) {}
    Started(Started&& o) noexcept
        : run(std::move(o.run)), dir(std::move(o.dir)), target(std::move(o.target)),
          pid(std::exchange(o.pid, -1)), fd(std::exchange(o.fd, -1)), output(std::move(o.output)),
          status(o.status)
    {
    }
    Started& operator=(Started&&) = delete;
    ~Started()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (fd >= 0)
            close(fd);
    }
    // Whether it has ended (its status then kept), without waiting.
    bool Ended()
    {
        int raw = 0;
        if (pid <= 0 || waitpid(pid, &raw, WNOHANG) != pid)
            return pid <= 0;
        pid = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
        return true;
    }
    // Waits for its end; its exit status.
    int Finish()
    {
        if (pid > 0) {
            status = ExitStatus(pid);
            pid = -1;
        }
        return status;
    }
};

enum class Output { Terminal, Pipe };

// Every long run started at once: each must last over a second before it is stopped, and
// side by side they take that second together. Standard error goes to a pseudo-terminal or
// a pipe (standard output then to /dev/null).
std::vector<Started> StartLongRuns(Output output)
{
    std::vector<Started> started;
    for (LongRun& run : LongRuns()) {
        Started& s = started.emplace_back(std::move(run));
        if (!s.dir->isValid())
            continue;
        s.target = s.dir->filePath(QStringLiteral("old.out"));
        if (s.run.hasTarget) {
            QFile f(s.target);
            if (!f.open(QIODevice::WriteOnly))
                continue;
            f.write("old bytes\r\n");
        }
        const auto args = ToolArgs(*s.dir, s.run.setUp(*s.dir), s.target);
        if (output == Output::Terminal) {
            s.pid = forkpty(&s.fd, nullptr, nullptr, nullptr);
            if (s.pid == 0)
                Exec(args);
        } else {
            int err[2];
            if (pipe2(err, O_CLOEXEC) != 0)
                continue;
            s.pid = fork();
            if (s.pid == 0) {
                dup2(err[1], 2);
                const int null = ::open("/dev/null", O_WRONLY);
                dup2(null, 1);
                Exec(args);
            }
            close(err[1]);
            s.fd = err[0];
        }
        // The later runs do not hold this one's terminal or pipe open.
        if (s.fd >= 0)
            fcntl(s.fd, F_SETFD, FD_CLOEXEC);
    }
    return started;
}

// Sends `signal` to each run as soon as `ready` holds for it (all are looked at in turn, so
// that none waits for another), then calls `stopped` with each in order (ready false: it
// ended first, or was not ready within three minutes).
template <typename Ready, typename Stopped>
void StopEachWhenReady(std::vector<Started>& runs, int signal, Ready ready, Stopped stopped)
{
    std::vector<int> state(runs.size(), 0);  // 0 running, 1 signalled, 2 ended first
    size_t left = runs.size();
    for (int i = 0; i < 18000 && left > 0; ++i) {  // at most three minutes
        for (size_t k = 0; k < runs.size(); ++k) {
            if (state[k] != 0)
                continue;
            if (ready(runs[k])) {
                kill(runs[k].pid, signal);
                state[k] = 1;
                --left;
            } else if (runs[k].Ended()) {
                state[k] = 2;
                --left;
            }
        }
        poll(nullptr, 0, 10);
    }
    for (size_t k = 0; k < runs.size(); ++k)
        stopped(runs[k], state[k] == 1);
}

TEST(ToolInterrupt, EveryLongRunShowsProgressOnATerminalAndStopsOnSigint)
{
    std::vector<Started> runs = StartLongRuns(Output::Terminal);
    for (const Started& s : runs)
        ASSERT_GT(s.pid, 0) << s.run.name;
    StopEachWhenReady(
        runs, SIGINT,
        [](Started& s) {
            ReadWaiting(s.fd, s.output);
            return s.output.find("\x1b[K") != std::string::npos;
        },
        [](Started& s, bool ready) {
            SCOPED_TRACE(s.run.name);
            EXPECT_TRUE(ready) << s.output;
            if (!ready)
                return;
            ReadToEnd(s.fd, s.output);
            EXPECT_EQ(s.Finish(), 130) << s.output;
            EXPECT_TRUE(s.output.ends_with("\r\x1b[K")) << s.output;  // cleared at the end
            ExpectLeftAsItWas(*s.dir, s.run, s.target);
        });
}

TEST(ToolInterrupt, EveryLongRunIsSilentOnAPipeAndStopsOnSigterm)
{
    std::vector<Started> runs = StartLongRuns(Output::Pipe);
    for (const Started& s : runs)
        ASSERT_GT(s.pid, 0) << s.run.name;
    StopEachWhenReady(
        runs, SIGTERM,
        // Past the second after which a terminal would show the line.
        [](Started& s) { return RunSeconds(s.pid) >= 2.0; },
        [](Started& s, bool ready) {
            SCOPED_TRACE(s.run.name);
            EXPECT_TRUE(ready);
            if (!ready)
                return;
            ReadToEnd(s.fd, s.output);
            EXPECT_EQ(s.Finish(), 143) << s.output;
            EXPECT_EQ(s.output.find('\r'), std::string::npos) << s.output;
            EXPECT_EQ(s.output.find("\x1b["), std::string::npos) << s.output;
            ExpectLeftAsItWas(*s.dir, s.run, s.target);
        });
}

}  // namespace
