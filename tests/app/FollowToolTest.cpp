// kolbran-tool follow end to end: the real program follows a file that a writer appends to
// in pieces cut anywhere (inside a character, between CR and LF), rotates, truncates,
// deletes and makes again; every line comes out once, in order, as UTF-8, and SIGINT ends
// the run with 130.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Everything one channel of the child wrote, gathered by a thread of its own.
class Channel {
public:
    explicit Channel(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~Channel()
    {
        thread_.join();
        close(fd_);
    }
    std::string Text()
    {
        std::lock_guard lock(mutex_);
        return text_;
    }
    // Waits until `ready` holds for the text, or the channel closed, or a minute passed
    // (a guard against a hang, not a measure).
    template <typename Ready> bool WaitFor(Ready ready)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] {
            return ready(text_) || closed_;
        }) && ready(text_);
    }

private:
    void Run()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            std::lock_guard lock(mutex_);
            if (n <= 0) {
                closed_ = true;
                changed_.notify_all();
                return;
            }
            text_.append(buffer, size_t(n));
            changed_.notify_all();
        }
    }

    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    bool closed_ = false;
    std::thread thread_;
};

size_t CountLines(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

class Writer {
public:
    explicit Writer(std::string path) : path_(std::move(path)) {}
    // Appends `bytes` in pieces of random length (seeded), each written on its own.
    void Append(const std::string& bytes)
    {
        const int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        for (size_t at = 0; at < bytes.size();) {
            const size_t n = std::min(bytes.size() - at, size_t(random_() % 700 + 1));
            ASSERT_EQ(write(fd, bytes.data() + at, n), ssize_t(n));
            at += n;
        }
        close(fd);
    }

private:
    std::string path_;
    std::mt19937 random_{32};
};

TEST(FollowTool, EveryLineOnceThroughRotationTruncationAndDeletion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("app.log")).toStdString();
    std::vector<std::string> expected;
    int next = 1;
    // The next `count` lines (CR LF, with a Japanese word so that pieces split characters).
    auto lines = [&](int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i, ++next) {
            const std::string line = "line " + std::to_string(next) + " 日本語ログ";
            expected.push_back(line);
            bytes += line + "\r\n";
        }
        return bytes;
    };
    Writer writer(path);
    writer.Append(lines(20) + "unfinished");
    expected.erase(expected.begin(), expected.end() - 3);  // --lines 3
    expected.push_back("unfinished line");

    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const std::string settings = dir.path().toStdString();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]})
            close(fd);
        execl(KOLBRAN_TOOL, KOLBRAN_TOOL, "--settings-dir", settings.c_str(), "follow",
              path.c_str(), "--lines", "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Channel stdoutText(out[0]);
    Channel stderrText(err[0]);
    auto seenAll = [&] {
        return stdoutText.WaitFor(
            [&](const std::string& t) { return CountLines(t) >= expected.size(); });
    };
    auto said = [&](const std::string& notice) {
        return stderrText.WaitFor(
            [&](const std::string& t) { return t.find(notice) != std::string::npos; });
    };
    ASSERT_TRUE(stdoutText.WaitFor([](const std::string& t) { return CountLines(t) >= 3; }));

    // Appended while followed, cut anywhere.
    writer.Append(" line\r\n" + lines(3000));
    // Rotated: the writer goes on in a new file under the name.
    ASSERT_EQ(rename(path.c_str(), (path + ".1").c_str()), 0);
    writer.Append(lines(3000));
    // Truncated once everything so far was shown; new lines after the notice.
    ASSERT_TRUE(seenAll());
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    ASSERT_TRUE(said(": file truncated"));
    writer.Append(lines(3000));
    // Deleted and made again.
    ASSERT_TRUE(seenAll());
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(said(" has become inaccessible"));
    writer.Append(lines(3000));
    ASSERT_TRUE(seenAll());

    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);

    std::vector<std::string> printed;
    const std::string text = stdoutText.Text();
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        printed.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(printed.size(), expected.size());
    for (size_t i = 0; i < printed.size(); ++i)
        ASSERT_EQ(printed[i], expected[i]) << "line " << i;
    EXPECT_NE(stderrText.Text().find(" has been replaced; following new file"), std::string::npos);
    EXPECT_NE(stderrText.Text().find(" has appeared; following new file"), std::string::npos);
}

}  // namespace
