// kolbran-tool's progress line and its stop by SIGINT / SIGTERM, on the real program: the
// line shows on a terminal only, and a stopped run leaves the old target and no temporary
// file, with the shell's exit status for the signal.
#include "core/ToolProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using kolbran::ToolProgress;

// A zero-filled sparse file whose dump lasts far longer than any test waits for it.
QString BigSparseFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(64) << 30))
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
    for (int i = 0; i < 6000; ++i) {  // at most a minute
        if (ready())
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
        poll(nullptr, 0, 10);
    }
    return false;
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
    const bool progress = WaitUntil(pid, [&] {
        char buffer[4096];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, size_t(n));
        }
        return seen.find('%') != std::string::npos;
    });
    EXPECT_TRUE(progress) << seen;
    kill(pid, SIGINT);
    // Drain the terminal until the program closes it.
    for (;;) {
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, size_t(n));
    }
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
    } cases[] = {
        {SIGINT, 130, 1 << 20}, {SIGTERM, 143, 1 << 20}, {SIGTERM, 143, qint64(1) << 30}};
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
        char buffer[4096];
        ssize_t n;
        while ((n = read(err[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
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

}  // namespace
