// Every file writer of kolbran-tool against the faults a user's machine has: a full disk, a
// read-only folder, a target that is a folder, a source that is a FIFO or a device, a source
// that another program cuts short or removes during the run, names the system code page
// cannot hold, names of 255 bytes, and a kill in the middle of a run. After each, the old
// output is byte-identical (or the new one complete) and nothing half-written is left behind.
#include "core/RuntimeError.h"
#include "core/Settings.h"
#include "core/ViewerSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

// Outcome of one RunTool call: exitCode stays -1 and finished stays false when the process never
// starts, so a test that asserts finished also catches a tool that cannot be launched.
struct Result {
    int exitCode = -1;
    bool finished = false;
    QString err;
    QString out;
};

// Runs the tool at the path KOLBRAN_TOOL with `args` and waits up to `timeoutMs`; a run that
// overruns is killed and reported with finished false, so tests about hangs assert on finished
// before they look at exitCode. Both output channels are read only after the process has ended,
// and are decoded as UTF-8.
Result RunTool(const QStringList& args, int timeoutMs = 30000)
{
    QProcess p;
    p.start(QStringLiteral(KOLBRAN_TOOL), args);
    Result r;
    if (!p.waitForStarted())
        return r;
    // Closing the tool's input at once means any read of standard input, such as an overwrite
    // question, sees end of input instead of waiting until the timeout.
    p.closeWriteChannel();
    r.finished = p.waitForFinished(timeoutMs);
    // On timeout the process is killed and reaped, so no tool process outlives the test; exitCode
    // below then belongs to a killed run.
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

// A file that cannot be opened reads as the text "<missing>", which differs from an empty file, so
// a removed output fails a comparison with empty expected bytes.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ASSERTs here end only this helper, not the calling test; gtest still records the failure,
// and the caller goes on with a missing or partial file.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Seeded generator: the same size and seed give the same bytes on every run of the suite, so
// sources and expected outputs repeat exactly.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    // The array is left uninitialised only because the loop below sets every one of its bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// Byte equality, reported by size (the contents are large and binary).
::testing::AssertionResult Same(const QByteArray& actual, const QByteArray& expected)
{
    // QByteArray::left(20) takes fewer bytes when an array is shorter, so short texts such as "the
    // old output" show in full in the failure message.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.size() << " bytes (" << actual.left(20).toStdString()
                                         << "…) instead of " << expected.size() << " bytes ("
                                         << expected.left(20).toStdString() << "…)";
}

QStringList Entries(const QString& folder)
{
    // Hidden entries are included so that leftover temporary files whose names start with a dot
    // (".kolbran-…") show up; sorting by name lets tests compare against fixed sorted lists.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Fills the file system of `folder` with a file "filler" until nothing is left, then gives
// `leave` bytes back.
void FillDisk(const QString& folder, qint64 leave)
{
    // Writes 512-byte blocks of zeros until write reports no room (-1) or writes nothing (0), then
    // shortens the filler by `leave` bytes. Example: a filler that reached 200,704 bytes with
    // leave 8192 is cut to 192,512, giving back 8192 bytes; std::max keeps the length at 0 when
    // `leave` exceeds what was written, and leave 0 leaves the file system full.
    const QString path = folder + QStringLiteral("/filler");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    char block[512] = {};
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block, sizeof block);
        // A short write is still counted; only a failed or empty write ends the filling.
        if (n <= 0)
            break;
        size += n;
    }
    // Shrinking needs no free space, so this works on the file system that has just been filled.
    ASSERT_EQ(::ftruncate(fd, std::max<qint64>(0, size - leave)), 0);
    ::close(fd);
}

// Holds each read of one file by another process until this test has seen it (fanotify's
// permission events), so that the file can be changed between two reads of a run at a point
// chosen in advance: the reading process waits until the change is made. Needs the right to
// watch files (root); Arm is false elsewhere.
class ReadTrap {
public:
    // Disarm in the destructor joins the serving thread even when a test leaves early through
    // ASSERT or GTEST_SKIP; destroying a joinable std::thread would end the program.
    ~ReadTrap() { Disarm(); }
    // Runs `change` just before the `nth` read of `path` (from 1) goes ahead.
    bool Arm(const QString& path, int nth, std::function<void()> change)
    {
        // FAN_CLASS_CONTENT is a class that may receive permission events; FAN_CLOEXEC keeps the
        // descriptor out of the tool process started afterwards. Without the right to watch files
        // this fails and Arm returns false.
        fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
        if (fd_ < 0)
            return false;
        // FAN_ACCESS_PERM on this path makes each read of the file wait for an answer on fd_; on
        // failure fd_ is closed and reset so Disarm does not close it a second time.
        if (fanotify_mark(fd_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, QFile::encodeName(path).constData()) != 0) {
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        // Both are set before the thread starts, and starting a std::thread orders these writes
        // before anything the new thread does, so Serve sees them without a lock.
        nth_ = nth;
        change_ = std::move(change);
        thread_ = std::thread([this] { Serve(); });
        return true;
    }
    // Once the reading process has ended.
    void Disarm()
    {
        // Serve sees stop_ within one 20 ms poll, and join waits for a change_ in progress. The
        // destructor calls Disarm again: the thread is then no longer joinable and fd_ is -1, so
        // nothing is done twice.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Number of permission events counted so far; the tests read it after Disarm, when the thread
    // has ended.
    int Reads() const { return reads_; }

private:
    // Answers the permission events of fd_ until stop_ is set. Each read of the file by any
    // process produces one event, that reader stays blocked until the FAN_ALLOW below is written,
    // and change_ runs on this thread while the nth reader waits.
    void Serve()
    {
        // Aligned for fanotify_event_metadata, because the buffer is read through a pointer to
        // that type.
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms timeout lets the loop see stop_ even when no read ever happens; no event
            // or a poll error simply starts the loop again.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            // A failed read gives -1, which FAN_EVENT_OK rejects, so the loop over events does not
            // run.
            ssize_t length = ::read(fd_, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (; FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
                // An event without a file descriptor cannot be answered or closed, so it is passed
                // over.
                if (event->fd < 0)
                    continue;
                // reads_ counts from 1, so nth 2 runs change_ during the second read: the first
                // read is allowed at once, the second waits here until the truncate or remove has
                // finished and then sees the changed file.
                if ((event->mask & FAN_ACCESS_PERM) && ++reads_ == nth_)
                    change_();
                // Each answered event gets FAN_ALLOW, the nth only after change_; an event left
                // unanswered would keep the reading process blocked.
                const fanotify_response allow{event->fd, FAN_ALLOW};
                [[maybe_unused]] const ssize_t written = ::write(fd_, &allow, sizeof allow);
                ::close(event->fd);
            }
        }
    }

    // fd_ is -1 whenever no fanotify group is open; nth_ and change_ are written only by Arm.
    int fd_ = -1;
    int nth_ = 0;
    std::function<void()> change_;
    // Atomic because the test thread sets stop_ and reads reads_ while Serve runs on its own
    // thread.
    std::atomic<bool> stop_{false};
    std::atomic<int> reads_{0};
    std::thread thread_;
};

// What another program does to a source during a run: cut it short (the run must end with
// an error and leave no output) or remove its name (the open file is read to its end).
struct SourceChange {
    // name labels the case in SCOPED_TRACE; apply runs on the ReadTrap thread while the run's read
    // waits; cut selects which outcome the tests expect.
    const char* name;
    std::function<void(const QString& path)> apply;
    bool cut;
};

// Built once on first use and shared by both source-change tests.
const QList<SourceChange>& SourceChanges()
{
    static const QList<SourceChange> changes{
        {"cut to nothing", [](const QString& path) { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0); }, true},
        {"cut to half and 7 bytes",
         [](const QString& path) {
             // Example: a source of 3,200,000 bytes is cut to 1,600,007 bytes, so it ends well
             // short of the size the run has already taken.
             ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() / 2 + 7));
         },
         true},
        {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, false},
    };
    return changes;
}

// True when any UTF-16 code unit lies from 0x3040 up to, but not including, 0xFFA0: "あ" (0x3042)
// counts, plain ASCII never does. The tests use it to require that stderr carries text from that
// range rather than ASCII alone.
bool HasJapanese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3040 && c.unicode() < 0xFFA0)
            return true;
    return false;
}

// A writer: the arguments that turn SOURCE into OUT, and the source it reads.
struct Writer {
    // Shown in the test names, with each '-' turned into '_' by the instantiation at the end.
    const char* name;
    // Builds the command line from a source path and an output path; every writer in the list
    // below gets --force.
    std::function<QStringList(const QString& source, const QString& out)> args;
    // Called anew in each test; each returns the same bytes every time because its generators are
    // seeded.
    std::function<QByteArray()> source;
    // The read of the source before which it is changed: one past the reads that only look
    // at its first bytes (the UTF-16 mark), so that the run has taken its size.
    int changeAtRead = 2;
};

// Runs `subcommand` on `bytes` in a temporary folder and returns what it wrote, giving restore and
// base64-decode an input made by their counterparts. The exit code is not checked; if no output
// appears the result is the "<missing>" text. The folder and both files go when `dir` goes out of
// scope.
QByteArray TextOf(const char* subcommand, const QByteArray& bytes, const QStringList& extra = {})
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kolbranfault_XXXXXX"));
    Write(dir.filePath(QStringLiteral("src")), bytes);
    RunTool(QStringList{QString::fromLatin1(subcommand), dir.filePath(QStringLiteral("src")), QStringLiteral("-o"),
                        dir.filePath(QStringLiteral("out"))} + extra);
    return Read(dir.filePath(QStringLiteral("out")));
}

const QList<Writer>& Writers()
{
    // Built once by an immediately called lambda; the instantiation at the end takes its size and
    // names from this list.
    static const QList<Writer> writers = [] {
        // plain(sub, extra) yields args of the form "sub SOURCE -o OUT --force extra…"; sub is
        // kept as a pointer to a string literal and extra by copy, so the returned function
        // outlives this lambda.
        const auto plain = [](const char* sub, QStringList extra = {}) {
            return [sub, extra](const QString& s, const QString& o) {
                return QStringList{QString::fromLatin1(sub), s, QStringLiteral("-o"), o, QStringLiteral("--force")} + extra;
            };
        };
        // 400,000 random bytes from seed 7, the same for every writer that uses it.
        const auto data = [] { return RandomBytes(400'000, 7); };
        // Lines of blanks, words and both line ends, for the text transforms.
        const auto text = [] {
            // Each line is 0 to 69 copies of one of 'a', 'b' or 'c', then 0 to 3 blanks, then CRLF
            // or LF at random; lines are added until the text reaches 400,000 bytes, so it ends a
            // little past that. Example: twelve 'b', two blanks and LF give "bbbbbbbbbbbb  \n".
            QByteArray bytes;
            QRandomGenerator random(17);
            while (bytes.size() < 400'000) {
                bytes += QByteArray(int(random.bounded(70)), 'a' + char(random.bounded(3))) +
                         QByteArray(int(random.bounded(4)), ' ') +
                         (random.bounded(2) ? "\r\n" : "\n");
            }
            return bytes;
        };
        // restore, restore-extended and base64-decode read the output of bin, ext and
        // base64-encode on other seeds, so their sources are valid input; to-crlf, to-lf,
        // remove-line-ends and word-wrap have their source changed at the third read instead of
        // the second.
        return QList<Writer>{
            {"dump", plain("dump"), data},
            {"bin", plain("bin"), data},
            {"ext", plain("ext"), data},
            {"base64-encode", plain("base64-encode"), data},
            {"restore", plain("restore"), [] { return TextOf("bin", RandomBytes(200'000, 8)); }},
            {"restore-extended", plain("restore", {QStringLiteral("--extended")}),
             [] { return TextOf("ext", RandomBytes(200'000, 9)); }},
            {"base64-decode", plain("base64-decode"),
             [] { return TextOf("base64-encode", RandomBytes(300'000, 10)); }},
            {"right-trim", plain("right-trim"), text},
            {"to-crlf", plain("to-crlf"), text, 3},
            {"to-lf", plain("to-lf"), text, 3},
            {"remove-line-ends", plain("remove-line-ends"), text, 3},
            {"word-wrap", plain("word-wrap", {QStringLiteral("--width"), QStringLiteral("40")}),
             text, 3},
            {"delete-lines",
             plain("delete-lines", {QStringLiteral("--rule"), QStringLiteral("a=1")}), text},
        };
    }();
    return writers;
}

// Parameterised by an index into Writers(); the TEST_F tests below use the same fixture for its
// temporary folder and mounts and never call W(). Every test gets a fresh folder under the system
// temporary path.
class WriterFaults : public ::testing::TestWithParam<int> {
protected:
    // GetParam is valid only in TEST_P tests.
    const Writer& W() const { return Writers()[GetParam()]; }
    QString Path(const QString& name) const { return dir.filePath(name); }

    // A small file system of its own; false where mounting is not allowed here.
    bool MountTmpfs(const QString& folder, const char* options)
    {
        // The mount point is created first; mount needs the right to mount (root), and on refusal
        // nothing is recorded, so TearDown leaves the folder alone.
        QDir().mkpath(folder);
        if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) != 0)
            return false;
        mounts.append(folder);
        return true;
    }
    // MNT_DETACH unmounts even while the file system is busy. TearDown runs before the fixture is
    // destroyed, so every mount, read-only ones included, is gone before `dir` removes its folder
    // tree.
    void TearDown() override
    {
        for (const QString& m : mounts)
            umount2(QFile::encodeName(m).constData(), MNT_DETACH);
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kolbranfault_XXXXXX")};
    QStringList mounts;
};

TEST_P(WriterFaults, AFullDiskKeepsTheOldOutputAndLeavesNothingBehind)
{
    const QString disk = Path(QStringLiteral("disk"));
    // The source lies outside this small disk; only the old output, the filler and whatever the
    // run writes go on it.
    if (!MountTmpfs(disk, "size=256k"))
        GTEST_SKIP() << "tmpfs cannot be mounted here (needs root): full-disk case not run";
    const QString source = Path(QStringLiteral("source"));
    Write(source, W().source());
    const QString out = disk + QStringLiteral("/out");
    Write(out, "the old output");
    // 8 KiB stay free, so the run can create and begin writing its output before the space runs
    // out.
    FillDisk(disk, 8192);

    const Result r = RunTool(W().args(source, out));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
    // The old output must be byte for byte what it was, so the writer may not truncate or write
    // into the target before its whole new content is written.
    EXPECT_TRUE(Same(Read(out), "the old output"));
    // Only the filler and the old output remain: no temporary or partial file is left on the disk.
    EXPECT_EQ(Entries(disk), (QStringList{QStringLiteral("filler"), QStringLiteral("out")}));
}

TEST_P(WriterFaults, AReadOnlyFolderOrAFolderAsTargetIsRefused)
{
    const QString source = Path(QStringLiteral("source"));
    Write(source, W().source());

    const QString folderTarget = Path(QStringLiteral("target"));
    // The target is a non-empty folder; finding its child afterwards shows the folder was neither
    // removed nor replaced.
    QDir().mkpath(folderTarget + QStringLiteral("/inside"));
    Result r = RunTool(W().args(source, folderTarget));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QFileInfo(folderTarget + QStringLiteral("/inside")).isDir());

    const QString readOnly = Path(QStringLiteral("ro"));
    if (!MountTmpfs(readOnly, "size=64k"))
        GTEST_SKIP() << "tmpfs cannot be mounted here (needs root): read-only case not run";
    // The old output is written while the tmpfs is still writable; the remount below then makes it
    // read-only with the file in place.
    Write(readOnly + QStringLiteral("/out"), "the old output");
    // MS_REMOUNT changes the flags of the mount made above; the size option is given again with
    // it.
    ASSERT_EQ(mount("tmpfs", QFile::encodeName(readOnly).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    r = RunTool(W().args(source, readOnly + QStringLiteral("/out")));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_TRUE(Same(Read(readOnly + QStringLiteral("/out")), "the old output"));
    // A new name there: refused, nothing made.
    r = RunTool(W().args(source, readOnly + QStringLiteral("/new")));
    EXPECT_EQ(r.exitCode, 1);
    // Told as a permission problem of that name, as every writer tells it.
    EXPECT_TRUE(r.err.contains(QStringLiteral(u"「") + readOnly + QStringLiteral(u"/new」のアクセス権を確認してください。")))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(readOnly + QStringLiteral("/new")));
}

TEST_P(WriterFaults, AFifoOrADeviceAsSourceIsRefusedWithoutHanging)
{
    const QString fifo = Path(QStringLiteral("fifo"));
    // A FIFO with no writer: opening it for reading blocks until a writer appears, so a tool that
    // opened it as a file would wait until RunTool's 20 s limit.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // /dev/zero never ends, so a tool that read it to its end would never finish either.
    for (const QString& source : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(source.toStdString());
        const QString out = Path(QStringLiteral("out"));
        const Result r = RunTool(W().args(source, out), 20000);
        ASSERT_TRUE(r.finished) << "the run hangs";
        EXPECT_EQ(r.exitCode, 1);
        // out is the same path in both rounds and must not exist after either, so a refused source
        // leaves no empty or partial output.
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_P(WriterFaults, NamesOutsideShiftJisAndOf255BytesAreWritten)
{
    const QByteArray bytes = W().source();
    const QString plainSource = Path(QStringLiteral("source"));
    Write(plainSource, bytes);
    // The expected output comes from a run with plain ASCII names, so the loop below checks that
    // only the names differ.
    ASSERT_EQ(RunTool(W().args(plainSource, Path(QStringLiteral("expected")))).exitCode, 0);
    const QByteArray expected = Read(Path(QStringLiteral("expected")));

    // The source name holds Latin letters and an emoji, characters outside Shift_JIS.
    const QString source = Path(QStringLiteral(u"café_ß_😀"));
    Write(source, bytes);
    // 251 'n' plus ".out" is 255 bytes, the longest name most Linux file systems take; the ASSERT
    // confirms the encoded length.
    const QString longName = QString(251, u'n') + QStringLiteral(".out");
    ASSERT_EQ(QFile::encodeName(longName).size(), 255);
    // A Hangul name and the 255-byte name, each as the output of the same source.
    for (const QString& out : {Path(QStringLiteral(u"출력_é")), Path(longName)}) {
        SCOPED_TRACE(out.toStdString());
        const Result r = RunTool(W().args(source, out));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(Same(Read(out), expected));
    }
}

TEST_P(WriterFaults, AKillMidRunLeavesTheOldOrTheWholeNewOutput)
{
    // A larger source, so that most kills land inside the run.
    const QString source = Path(QStringLiteral("source"));
    // Eight copies of the writer's source, for example 3,200,000 bytes for the random data.
    const QByteArray one = W().source();
    Write(source, one.repeated(8));
    const QString out = Path(QStringLiteral("out"));
    // The complete output for this larger source, written under another name, is the only new
    // content a killed run may leave.
    ASSERT_EQ(RunTool(W().args(source, Path(QStringLiteral("expected")))).exitCode, 0);
    const QByteArray expected = Read(Path(QStringLiteral("expected")));
    // Fixed seed 42: each kill waits 5 to 119 ms (bounded excludes its upper end), the same delays
    // on every run of the suite.
    QRandomGenerator random(42);
    for (int kill = 0; kill < 5; ++kill) {
        Write(out, "the old output");
        QProcess p;
        p.start(QStringLiteral(KOLBRAN_TOOL), W().args(source, out));
        ASSERT_TRUE(p.waitForStarted());
        // waitForFinished returns early if the run ends first; kill then has no effect and the
        // output must be the whole new one.
        p.waitForFinished(int(random.bounded(5, 120)));
        // QProcess::kill sends SIGKILL on Unix, so the tool gets no chance to clean up; only the
        // order of its own writes can keep the target whole.
        p.kill();
        p.waitForFinished();
        const QByteArray now = Read(out);
        // Either the old text or the complete expected bytes; any other content is a half-written
        // target.
        EXPECT_TRUE(now == "the old output" || now == expected) << "kill " << kill << ": " << now.size() << " bytes";
    }
    // A later run completes whatever a killed one left; --force asks nothing.
    const Result last = RunTool(W().args(source, out));
    // With --force given and input closed, the final run must succeed without printing the
    // overwrite question.
    ASSERT_EQ(last.exitCode, 0);
    EXPECT_FALSE(last.err.contains(QStringLiteral(u"上書きしますか"))) << last.err.toStdString();
    EXPECT_TRUE(Same(Read(out), expected));
}

TEST_P(WriterFaults, ADeviceOrAFifoAsOutputIsWrittenIntoAndNothingElseIsReplaced)
{
    const QString source = Path(QStringLiteral("source"));
    Write(source, W().source());
    ASSERT_EQ(RunTool(W().args(source, Path(QStringLiteral("expected")))).exitCode, 0);
    const QByteArray expected = Read(Path(QStringLiteral("expected")));

    // /dev/null as cat takes it: still the device afterwards.
    Result r = RunTool(W().args(source, QStringLiteral("/dev/null")));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // stat, not lstat: /dev/null must still be a character device, which shows the tool wrote into
    // it rather than putting a regular file in its place.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A FIFO: its reader gets the whole output, and the FIFO stays.
    const QString fifo = Path(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray got;
    // The reader's open blocks until a writer opens the FIFO; it then reads until every writer has
    // closed, collecting the output in `got`, which the test reads only after join.
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
        char buffer[65536];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, n);
        if (fd >= 0)
            ::close(fd);
    });
    r = RunTool(W().args(source, fifo));
    // A run that never opened the FIFO leaves the reader waiting: a writer of our own ends it.
    const int unblock = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0)
        ::close(unblock);
    reader.join();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(Same(got, expected));
    // lstat, so a FIFO replaced by a link or a regular file would show.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A socket is neither written nor replaced.
    const QString socketPath = Path(QStringLiteral("sock"));
    // bind below creates a socket file at this path; the socket is never listened on.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    // sun_path must keep a terminating zero after the name; `address` was zeroed, so copying fewer
    // bytes than its size leaves one.
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A socket as output: the run must fail with a message.
    r = RunTool(W().args(source, socketPath));
    ::close(listener);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
    // The socket file is still there and still a socket.
    ASSERT_EQ(::lstat(native.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // No temporary file, named ".kolbran-…" as in the multi-file test, is left anywhere in the
    // test folder.
    EXPECT_FALSE(Entries(dir.path()).join(u' ').contains(QStringLiteral(".kolbran-")));
}

TEST_P(WriterFaults, ASourceCutShortMidRunEndsInAnErrorAndARemovedOneIsReadWhole)
{
    // Over 2 MiB, so that the run reads it in several blocks; the change comes at the second.
    const QByteArray bytes = W().source().repeated(8);
    // Example: 400,000 random bytes repeated give 3,200,000; the text sources give a little more.
    Write(Path(QStringLiteral("model")), bytes);
    // A run on an untouched copy named model gives the bytes that a run on the removed source must
    // still produce.
    ASSERT_EQ(RunTool(W().args(Path(QStringLiteral("model")), Path(QStringLiteral("expected")))).exitCode, 0);
    const QByteArray expected = Read(Path(QStringLiteral("expected")));
    const QString folder = Path(QStringLiteral("run"));
    const QString source = folder + QStringLiteral("/source");
    const QString out = folder + QStringLiteral("/out");
    for (const SourceChange& change : SourceChanges()) {
        SCOPED_TRACE(change.name);
        // Each change starts from a fresh folder holding the full source and the old output.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        Write(source, bytes);
        Write(out, "the old output");
        ReadTrap trap;
        // Arm fails without the right to use fanotify; the skip can come after earlier changes
        // have already run.
        if (!trap.Arm(source, W().changeAtRead, [&] { change.apply(source); }))
            GTEST_SKIP() << "files cannot be watched here (fanotify needs root): source-change case not run";
        const Result r = RunTool(W().args(source, out));
        // Disarmed before the checks, so Reads below is final and the trap thread no longer
        // touches `source`.
        trap.Disarm();
        ASSERT_TRUE(r.finished) << "the run hangs";
        // Fewer reads than changeAtRead means change_ never ran and the run saw the whole file.
        EXPECT_GE(trap.Reads(), W().changeAtRead) << "the change came after the run";
        if (change.cut) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(HasJapanese(r.err)) << r.err.toStdString();
            EXPECT_TRUE(Same(Read(out), "the old output"));
            // After a cut, the now short source and the old output are the only entries: no
            // temporary file remains.
            EXPECT_EQ(Entries(folder), (QStringList{QStringLiteral("out"), QStringLiteral("source")}));
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(Same(Read(out), expected));
            // After a removal only the output remains, written whole from the file the run held
            // open.
            EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("out")});
        }
    }
}

TEST_F(WriterFaults, TheSettingsFilesSurviveAFullDisk)
{
    const QString disk = Path(QStringLiteral("disk"));
    if (!MountTmpfs(disk, "size=64k"))
        GTEST_SKIP() << "tmpfs cannot be mounted here (needs root): full-disk case not run";
    // LoadSettings gets the tmpfs folder; SaveSettings and WriteIniFile get no folder, yet the
    // checks below expect KOLBRAN.DAT and KOLBRAN.INI in that folder.
    kolbran::ViewerSettings s;
    kolbran::LoadSettings(s, disk);
    s.TabWidth = 3;
    // A first save with TabWidth 3 makes both files exist; their bytes are kept as the reference.
    kolbran::SaveSettings(s);
    kolbran::WriteIniFile(s);
    const QByteArray dat = Read(disk + QStringLiteral("/KOLBRAN.DAT"));
    const QByteArray ini = Read(disk + QStringLiteral("/KOLBRAN.INI"));
    // Nothing is given back: the next saves find no free space at all.
    FillDisk(disk, 0);

    s.TabWidth = 8;
    // A 2000-character recent entry makes the new content larger than the saved one.
    s.RecentFiles[0] = QString(2000, u'p');
    s.RecentFileCount = 1;
    // Both saves must report the full disk by throwing RuntimeError rather than returning as if
    // they had written.
    EXPECT_THROW(kolbran::SaveSettings(s), kolbran::RuntimeError);
    EXPECT_THROW(kolbran::WriteIniFile(s), kolbran::RuntimeError);
    EXPECT_TRUE(Same(Read(disk + QStringLiteral("/KOLBRAN.DAT")), dat));
    EXPECT_TRUE(Same(Read(disk + QStringLiteral("/KOLBRAN.INI")), ini));
    // Only the two settings files and the filler: no temporary file is left.
    EXPECT_EQ(Entries(disk), (QStringList{QStringLiteral("KOLBRAN.DAT"), QStringLiteral("KOLBRAN.INI"),
                                          QStringLiteral("filler")}));
}

// A 24-bit bitmap of w × h pixels in a few colours.
QByteArray Bitmap(int w, int h)
{
    // Each row is padded to a multiple of 4 bytes: w = 5 gives 15 + 3 = 18, cut to 16 by & ~3; the
    // widths used here (40, 200, 300) give 120, 600 and 900, already multiples.
    const int row = (w * 3 + 3) & ~3;
    // 54 header bytes (14 of file header, 40 of info header), all zero to begin with, so
    // compression and the other unset fields stay 0.
    QByteArray b(54 + row * h, '\0');
    // Writes the low n bytes of v at `at`, least significant first.
    const auto put = [&b](int at, quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    // Offsets: 2 file size, 10 start of the pixels, 14 info header size, 18 width, 22 height
    // (positive, so rows run bottom-up), 26 planes, 28 bits per pixel.
    put(2, quint32(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(w), 4);
    put(22, quint32(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // Each pixel is written as three bytes of v × 0x010101: below 256 all three are equal (a
    // grey), larger values carry into their neighbours. Example: x = 37, y = 0 gives 259 = 0x103,
    // times 0x010101 is 0x1040403, written as 03 04 04.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(54 + y * row + x * 3, quint32((x * 7) ^ (y * 13)) * 0x010101u, 3);
    return b;
}

// Turns a braced list of strings into a QStringList, so the case tables below can build their args
// member inline.
QStringList Args(std::initializer_list<QString> list)
{
    return QStringList(list);
}

// Every writer that reads one file refuses to write over it, under its own name or a link's,
// --force or not.
TEST_F(WriterFaults, AnOutputThatIsTheInputIsRefusedUnderAnyName)
{
    const QString text = Path(QStringLiteral("d.csv"));
    const QString picture = Path(QStringLiteral("p.bmp"));
    const QString other = Path(QStringLiteral("other.csv"));
    const QString textLink = Path(QStringLiteral("text-link"));
    const QString pictureLink = Path(QStringLiteral("picture-link"));
    // The links are made before their targets exist; the loop writes the targets, so both links
    // resolve from the first case on.
    ASSERT_TRUE(QFile::link(text, textLink));
    ASSERT_TRUE(QFile::link(picture, pictureLink));
    const QString force = QStringLiteral("--force");
    const struct {
        const char* name;
        QStringList args;
        QString source;
    } cases[] = {
        {"compare into its first file",
         Args({QStringLiteral("compare"), text, other, QStringLiteral("-o"), text, force}), text},
        {"compare into a link to its second",
         Args({QStringLiteral("compare"), other, text, QStringLiteral("-o"), textLink, force}),
         text},
        {"csv into itself", Args({QStringLiteral("csv"), text, QStringLiteral("-o"), text, force}),
         text},
        {"csv into a link",
         Args({QStringLiteral("csv"), text, QStringLiteral("-o"), textLink, force}), text},
        {"image-text into a link",
         Args({QStringLiteral("image-text"), picture, QStringLiteral("-o"), pictureLink, force}),
         picture},
        {"image-analyse into a link",
         Args({QStringLiteral("image-analyse"), picture, QStringLiteral("-o"), pictureLink, force}),
         picture},
        {"image-print into a link",
         Args({QStringLiteral("image-print"), picture, QStringLiteral("-o"), pictureLink, force}),
         picture},
        {"right-trim into a link",
         Args({QStringLiteral("right-trim"), text, QStringLiteral("-o"), textLink, force}), text},
    };
    // The three files are written anew before each case, so a case that did change one cannot
    // affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(text, "a,b \r\nc,d \r\n");
        Write(other, "a,b \r\nx,y \r\n");
        Write(picture, Bitmap(40, 30));
        // before is the content of the file the case tries to overwrite; it must be unchanged
        // after the refused run.
        const QByteArray before = Read(c.source);
        const Result r = RunTool(c.args);
        ASSERT_TRUE(r.finished);
        // Refused with exit 1 and a message, --force notwithstanding.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(Same(Read(c.source), before));
        // Neither link may be replaced by a regular file.
        EXPECT_TRUE(QFileInfo(textLink).isSymLink() && QFileInfo(pictureLink).isSymLink());
    }
}

// The rewriters in place, through a symbolic link in another folder: the target takes the
// new content and keeps its mode, owner and group; the backup lies beside it; the link stays.
TEST_F(WriterFaults, ARewriteThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    const QString real = Path(QStringLiteral("real"));
    const QString links = Path(QStringLiteral("links"));
    QDir().mkpath(real);
    QDir().mkpath(links);
    const QString target = real + QStringLiteral("/doc.txt");
    const QString link = links + QStringLiteral("/doc.txt");
    // The link lies in another folder than its target, so a temporary file or backup put beside
    // the link would show in links/.
    ASSERT_TRUE(QFile::link(target, link));
    const struct {
        const char* name;
        QStringList args;
        QByteArray after;
    } cases[] = {
        {"right-trim", Args({QStringLiteral("right-trim"), link}), "a\r\nx\r\nb\r\n"},
        {"to-lf", Args({QStringLiteral("to-lf"), link}), "a  \nx\nb \n"},
        {"replace",
         Args({QStringLiteral("replace"), QStringLiteral("x"), QStringLiteral("y"), link}),
         "a  \r\ny\r\nb \r\n"},
        {"line-delete",
         Args({QStringLiteral("line-delete"), link, QStringLiteral("2"), QStringLiteral("2")}),
         "a  \r\nb \r\n"},
        {"splice",
         Args({QStringLiteral("splice"), link, QStringLiteral("2"), QStringLiteral("2"),
               QStringLiteral("--delete")}),
         "a  \r\nb \r\n"},
        {"multi-delete-lines",
         Args({QStringLiteral("multi-delete-lines"), links, QStringLiteral("--rule"),
               QStringLiteral("x=1"), QStringLiteral("--backup")}),
         "a  \r\nb \r\n"},
    };
    // The same starting text for every case: trailing blanks after a and b, CRLF ends; each case's
    // after is this text with its one change.
    const QByteArray before = "a  \r\nx\r\nb \r\n";
    // Only root may give the file to another owner, so owner and group are set and checked only
    // then.
    const bool root = ::geteuid() == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(target, before);
        // Any backup of the previous case is removed, so the check below sees only this case's.
        QFile::remove(real + QStringLiteral("/doc.bak"));
        // Mode 0640 is set before each run; a target replaced by a new file could come back with
        // another mode.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        }
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(Same(Read(target), c.after));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        // Only the permission bits (07777) are compared, not the file type bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (root) {
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(st.st_gid, 65534u);
        }
        // The old content beside the target (where the rewriter keeps a backup), none by the link.
        if (QFile::exists(real + QStringLiteral("/doc.bak"))) {
            EXPECT_TRUE(Same(Read(real + QStringLiteral("/doc.bak")), before));
        }
        // Only the link in links/: nothing was written beside it, and it is still the link.
        EXPECT_EQ(Entries(links), QStringList{QStringLiteral("doc.txt")});
        EXPECT_FALSE(Entries(real).join(u' ').contains(QStringLiteral(".kolbran-")));
    }
}

// A rewrite whose new bytes are the old ones leaves the file, its time and its backup alone.
TEST_F(WriterFaults, ARewriteThatChangesNothingTouchesNeitherTheFileNorItsBackup)
{
    const QString folder = Path(QStringLiteral("same"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/doc.txt");
    const QString backup = folder + QStringLiteral("/doc.bak");
    // The text splice puts back: line 2 as it is.
    const QString sameText = Path(QStringLiteral("line2.txt"));
    Write(sameText, "xyz\r\n");
    const struct {
        const char* name;
        QByteArray content;
        QStringList args;
        bool saysUnchanged;
    } cases[] = {
        {"replace X by X", "abc\r\nxyz\r\n",
         Args({QStringLiteral("replace"), QStringLiteral("x"), QStringLiteral("x"), file}), true},
        {"splice of a line by itself", "abc\r\nxyz\r\n",
         Args({QStringLiteral("splice"), file, QStringLiteral("2"), QStringLiteral("2"),
               QStringLiteral("--text-file"), sameText}),
         true},
        {"right-trim of trimmed lines", "abc\r\nxyz\r\n",
         Args({QStringLiteral("right-trim"), file}), true},
        {"to-lf of LF lines", "abc\nxyz\n", Args({QStringLiteral("to-lf"), file}), true},
        {"line-delete of an empty file", "",
         Args({QStringLiteral("line-delete"), file, QStringLiteral("1"), QStringLiteral("1")}),
         true},
        {"multi-delete-lines without a match", "abc\r\n",
         Args({QStringLiteral("multi-delete-lines"), folder, QStringLiteral("--rule"),
               QStringLiteral("q=1"), QStringLiteral("--backup")}),
         true},
        {"multi-convert to LF of LF lines", "abc\n",
         Args({QStringLiteral("multi-convert"), QStringLiteral("9"), folder,
               QStringLiteral("--backup")}),
         true},
    };
    // 250,000 bytes of 'p' as the backup: a run that made a new backup would have to replace it
    // with the small file's old content.
    const QByteArray precious(250'000, 'p');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(file, c.content);
        // The backup is written after the file and before the time is set.
        Write(backup, precious);
        // Three days back, so any write to the file during the run would move its modification
        // time.
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        {
            // setFileTime needs an open file; opening ReadWrite does not truncate, so the content
            // stays as written.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        const Result r = RunTool(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(Same(Read(file), c.content));
        EXPECT_TRUE(Same(Read(backup), precious));
        // An untouched file keeps exactly the time set above.
        EXPECT_EQ(QFileInfo(file).lastModified(), old);
        if (c.saysUnchanged) {
            // Each case must end its stdout with the line that names the file as unchanged.
            EXPECT_TRUE(r.out.endsWith(QStringLiteral("doc.txt: unchanged\n"))) << r.out.toStdString();
        }
    }
}

// Writers that must not report success on a full disk: exit 1 with a message, the old
// output kept, nothing left behind.
TEST_F(WriterFaults, EveryWriterReportsAFullDisk)
{
    const QString disk = Path(QStringLiteral("disk"));
    // 512 KiB for the output only; all sources lie outside it.
    if (!MountTmpfs(disk, "size=512k"))
        GTEST_SKIP() << "tmpfs cannot be mounted here (needs root): full-disk case not run";
    const QString sources = Path(QStringLiteral("sources"));
    QDir().mkpath(sources + QStringLiteral("/pictures"));
    const QString picture = sources + QStringLiteral("/pictures/p.bmp");
    // Two bitmaps of 300 × 200 and 200 × 300 pixels, 180,054 bytes each, for the picture writers.
    Write(picture, Bitmap(300, 200));
    Write(sources + QStringLiteral("/pictures/q.bmp"), Bitmap(200, 300));
    const QString drawing = sources + QStringLiteral("/d.byg");
    // A three-line drawing as the source for draw-print.
    Write(drawing, "ScaleMode,6\r\nDrawWidth,12\r\nLine,10,10,80,80,0,BF\r\n");
    const QString a = sources + QStringLiteral("/a.txt");
    const QString b = sources + QStringLiteral("/b.txt");
    QByteArray lines;
    for (int i = 0; i < 3000; ++i)
        lines += "line " + QByteArray::number(i) + " needle\r\n";
    Write(a, lines);
    Write(b, QByteArray(lines).replace("needle", "other"));
    // Every case writes the same out.pdf on the small disk.
    const QString out = disk + QStringLiteral("/out.pdf");
    const QString force = QStringLiteral("--force");
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"image-text", Args({QStringLiteral("image-text"), picture, QStringLiteral("--chars"),
                             QStringLiteral("200"), QStringLiteral("-o"), out, force})},
        {"image-print",
         Args({QStringLiteral("image-print"), picture, QStringLiteral("-o"), out, force})},
        {"image-list-print",
         Args({QStringLiteral("image-list-print"), sources + QStringLiteral("/pictures"),
               QStringLiteral("--page"), QStringLiteral("1"), QStringLiteral("-o"), out, force})},
        {"draw-print",
         Args({QStringLiteral("draw-print"), drawing, QStringLiteral("-o"), out, force})},
        {"compare", Args({QStringLiteral("compare"), a, b, QStringLiteral("-o"), out, force})},
        {"multi-find", Args({QStringLiteral("multi-find"), QStringLiteral("needle"), sources,
                             QStringLiteral("-o"), out, force})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler of the previous case is removed first, so the old output can be written and
        // the disk filled again.
        QFile::remove(disk + QStringLiteral("/filler"));
        Write(out, "the old output");
        // Leave 0: the disk is full before the run starts.
        FillDisk(disk, 0);
        const Result r = RunTool(c.args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(HasJapanese(r.err)) << r.err.toStdString();
        EXPECT_TRUE(Same(Read(out), "the old output"));
        // Only the filler and the old output: no temporary or partial file.
        EXPECT_EQ(Entries(disk),
                  (QStringList{QStringLiteral("filler"), QStringLiteral("out.pdf")}));
    }
}

// A folder holding a FIFO and a link to /dev/zero: every folder tool ends, skips them with an
// error line, and leaves them as they were.
TEST_F(WriterFaults, FolderToolsSkipWhatIsNotARegularFile)
{
    const QString folder = Path(QStringLiteral("mixed"));
    QDir().mkpath(folder);
    // The FIFO and the link to /dev/zero carry a .txt ending, like plain.txt beside them.
    const QString fifo = folder + QStringLiteral("/pipe.txt");
    const QString zero = folder + QStringLiteral("/zero.txt");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString pdfs = Path(QStringLiteral("pdfs"));
    QDir().mkpath(pdfs);
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"multi-convert", Args({QStringLiteral("multi-convert"), QStringLiteral("8"), folder})},
        {"multi-replace", Args({QStringLiteral("multi-replace"), folder, QStringLiteral("--from"),
                                QStringLiteral("a"), QStringLiteral("--to"), QStringLiteral("b")})},
        {"multi-delete-lines", Args({QStringLiteral("multi-delete-lines"), folder,
                                     QStringLiteral("--rule"), QStringLiteral("a=1")})},
        {"multi-print", Args({QStringLiteral("multi-print"), folder, QStringLiteral("--pdf-dir"),
                              pdfs, QStringLiteral("--force")})},
        {"multi-find", Args({QStringLiteral("multi-find"), QStringLiteral("a"), folder})},
        {"image-list", Args({QStringLiteral("image-list"), folder, QStringLiteral("-o"),
                             Path(QStringLiteral("list.bmp")), QStringLiteral("--force")})},
        {"image-list-print",
         Args({QStringLiteral("image-list-print"), folder, QStringLiteral("--page"),
               QStringLiteral("1"), QStringLiteral("-o"), Path(QStringLiteral("list.pdf")),
               QStringLiteral("--force")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // plain.txt is written before each tool, since earlier tools may have changed it.
        Write(folder + QStringLiteral("/plain.txt"), "a\n");
        // 20 s limit: a tool that opened the FIFO or read /dev/zero to its end would not finish.
        const Result r = RunTool(c.args, 20000);
        ASSERT_TRUE(r.finished) << "the run hangs";
        struct stat st {};
        // lstat: the FIFO must still be a FIFO, not replaced by a regular file.
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        // The link to /dev/zero must stay a link.
        EXPECT_TRUE(QFileInfo(zero).isSymLink());
        // No tool may leave a temporary file in the folder.
        EXPECT_FALSE(Entries(folder).join(u' ').contains(QStringLiteral(".kolbran-")));
    }
}

// Settings files that are no settings files are ignored with a message, never read or written.
TEST_F(WriterFaults, ASettingsFileThatIsNotARegularFileIsIgnored)
{
    // Three kinds of bad settings file: a FIFO that would block a reader, a link to a device
    // without end, and a sparse regular file of 64 MiB (67,108,864 bytes) made by resizing an
    // empty one.
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
    } cases[] = {
        {"a FIFO",
         [](const QString& p) { ASSERT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"a link to /dev/zero",
         [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }},
        {"absurdly large",
         [](const QString& p) {
             Write(p, QByteArray());
             ASSERT_TRUE(QFile::resize(p, qint64(64) << 20));
         }},
    };
    // Each case is tried for both settings files in turn.
    for (const char* file : {"KOLBRAN.DAT", "KOLBRAN.INI"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(file) + ", " + c.name);
            // A fresh settings folder per case holds only the one bad file.
            const QString settings = Path(QStringLiteral("settings"));
            QDir(settings).removeRecursively();
            QDir().mkpath(settings);
            const QString path = settings + u'/' + QString::fromLatin1(file);
            c.make(path);
            const QFileInfo before(path);
            // The run must finish within 20 s, succeed, and name the bad file on stderr.
            const Result r =
                RunTool({QStringLiteral("--settings-dir"), settings, QStringLiteral("calendar"),
                         QStringLiteral("2024"), QStringLiteral("5")},
                        20000);
            ASSERT_TRUE(r.finished) << "the run hangs";
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromLatin1(file))) << r.err.toStdString();
            const QFileInfo after(path);
            // The file keeps its kind and size: a link stays a link and the sparse file keeps its
            // 64 MiB, so nothing was written over it.
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_EQ(after.size(), before.size());
        }
    }
}

// splice takes its text from a regular file of a bounded size only.
TEST_F(WriterFaults, SpliceRefusesATextFileItCannotHold)
{
    const QString doc = Path(QStringLiteral("doc.txt"));
    const QString fifo = Path(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = Path(QStringLiteral("large.txt"));
    Write(large, QByteArray());
    // One byte past 64 MiB: 67,108,865 bytes, made sparse by resizing an empty file.
    ASSERT_TRUE(QFile::resize(large, (qint64(64) << 20) + 1));
    // /dev/zero never ends, the FIFO has no writer and would block an open for reading, and the
    // large file is one byte over the bound this test names.
    for (const QString& text : {QStringLiteral("/dev/zero"), fifo, large}) {
        SCOPED_TRACE(text.toStdString());
        // doc.txt is rewritten before each try and must come out unchanged.
        Write(doc, "a\r\nb\r\n");
        const Result r = RunTool({QStringLiteral("splice"), doc, QStringLiteral("1"),
                                  QStringLiteral("1"), QStringLiteral("--text-file"), text},
                                 20000);
        ASSERT_TRUE(r.finished) << "the run hangs";
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(HasJapanese(r.err)) << r.err.toStdString();
        EXPECT_TRUE(Same(Read(doc), "a\r\nb\r\n"));
    }
}

// One multi-file run: backups never replace one another, the moved one is named; an empty
// folder is an error as for its siblings; a killed run's temporary files go at the next run.
TEST_F(WriterFaults, MultiFileRunsKeepEveryOriginalAndClearWhatKilledRunsLeft)
{
    const QString folder = Path(QStringLiteral("multi"));
    QDir().mkpath(folder);
    // a.txt and a.csv share the name a before their ending, and notes.v1.txt and notes.v2.txt
    // share notes before their first dot, so backup names made from either part alone would clash
    // within a pair.
    Write(folder + QStringLiteral("/a.txt"), "x txt\r\nkeep\r\n");
    Write(folder + QStringLiteral("/a.csv"), "x csv\r\nkeep\r\n");
    Write(folder + QStringLiteral("/notes.v1.txt"), "x v1\r\nkeep\r\n");
    Write(folder + QStringLiteral("/notes.v2.txt"), "x v2\r\nkeep\r\n");
    // --pattern *.* selects all four files and --backup asks for backups.
    const Result r =
        RunTool({QStringLiteral("multi-delete-lines"), folder, QStringLiteral("--pattern"),
                 QStringLiteral("*.*"), QStringLiteral("--rule"), QStringLiteral("x=1"),
                 QStringLiteral("--backup")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The content of every .bak is gathered and sorted; four distinct originals show that no
    // backup replaced another.
    QStringList originals;
    for (const QString& name : Entries(folder))
        if (name.endsWith(QStringLiteral(".bak")))
            originals.append(QString::fromLatin1(Read(folder + u'/' + name)));
    originals.sort();
    EXPECT_EQ(
        originals,
        (QStringList{QStringLiteral("x csv\r\nkeep\r\n"), QStringLiteral("x txt\r\nkeep\r\n"),
                     QStringLiteral("x v1\r\nkeep\r\n"), QStringLiteral("x v2\r\nkeep\r\n")}));

    // What a killed run left: a gone process's temporary files (one old, one new) and a
    // user's file that only looks alike. The next run over the folder removes the old one.
    const pid_t child = ::fork();
    // A child that exits at once and is reaped by waitpid gives a process number that belongs to
    // no running process, unless it is reused soon after.
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const QString pid = QString::number(child);
    // stale: ".kolbran-", the gone pid and a suffix, made ten minutes old below; fresh:
    // ".kolbran-edit-", the same pid and a suffix, left new; users: a name that only begins the
    // same way.
    const QString stale = folder + QStringLiteral("/.kolbran-") + pid + QStringLiteral("-a1B2c3");
    const QString fresh =
        folder + QStringLiteral("/.kolbran-edit-") + pid + QStringLiteral("-d4E5f6");
    const QString users = folder + QStringLiteral("/.kolbran-notes");
    for (const QString& f : {stale, fresh, users})
        Write(f, "left");
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 600 seconds back.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-600),
                                  QFileDevice::FileModificationTime));
    }
    // A further multi-file run over the folder; afterwards only stale must be gone, fresh and the
    // user's file kept.
    const Result again = RunTool({QStringLiteral("multi-delete-lines"), folder,
                                  QStringLiteral("--rule"), QStringLiteral("keep=1")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(users));

    // Named backups: each moved one on its file's line.
    Write(folder + QStringLiteral("/b.txt"), "x\r\n");
    // b.txt and b.csv again share a stem, and both are named on the command line.
    Write(folder + QStringLiteral("/b.csv"), "x\r\n");
    const Result named =
        RunTool({QStringLiteral("multi-delete-lines"), folder, QStringLiteral("b.csv"),
                 QStringLiteral("b.txt"), QStringLiteral("--pattern"), QStringLiteral("*.*"),
                 QStringLiteral("--rule"), QStringLiteral("x=1"), QStringLiteral("--backup")});
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    // stdout names a moved backup in parentheses ending in ".bak".
    EXPECT_TRUE(named.out.contains(QStringLiteral(".bak)"))) << named.out.toStdString();

    const QString empty = Path(QStringLiteral("empty"));
    QDir().mkpath(empty);
    // An empty folder: multi-replace must end with exit 1 and the no-target-files message checked
    // below.
    const Result none = RunTool(
        {QStringLiteral("multi-replace"), empty, QStringLiteral("--from"), QStringLiteral("a")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral(u"対象ファイルがありません。")))
        << none.err.toStdString();
}

// The piece writers: split writes its pieces beside the source, join one file from them.
struct PieceWriter {
    // Shown as the test name.
    const char* name;
    // Puts a source named `stem` (+ its ending) in `folder` (split) or `pieces` (join) and
    // returns the arguments of a run that writes into `folder`.
    std::function<QStringList(const QString& folder, const QString& pieces, const QString& stem,
                              const QByteArray& bytes)>
        setup;
    // What the run writes there.
    std::function<QStringList(const QString& folder, const QString& stem)> targets;
    // The files of `folder` besides the targets.
    std::function<QStringList(const QString& stem)> sources;
};

// Four pieces of 100 KB: 400,000 bytes give 001 … 004.
QString Piece(const QString& folder, const QString& stem, int n)
{
    // Builds folder/stem.00n, right for n from 1 to 9 only: n = 4 gives "src.004", while n = 10
    // would give "src.0010"; SetUpLargeRun formats pieces up to 32 with three digits instead.
    return folder + u'/' + stem + QStringLiteral(".00") + QString::number(n);
}

const QList<PieceWriter>& PieceWriters()
{
    // split writes stem.dat and cuts it into 100 KB pieces beside it: 400,000 bytes are three
    // pieces of 102,400 and a last one of 92,800, so the targets are .001 to .004. join writes the
    // same four pieces into `pieces` and joins them into folder/stem.out, so `folder` holds no
    // source.
    static const QList<PieceWriter> writers{
        {"split",
         [](const QString& folder, const QString&, const QString& stem, const QByteArray& bytes) {
             const QString source = folder + u'/' + stem + QStringLiteral(".dat");
             Write(source, bytes);
             return QStringList{QStringLiteral("split"), source, QStringLiteral("--size-kb"), QStringLiteral("100"),
                                QStringLiteral("--force")};
         },
         [](const QString& folder, const QString& stem) {
             QStringList t;
             for (int n = 1; n <= 4; ++n)
                 t.append(Piece(folder, stem, n));
             return t;
         },
         [](const QString& stem) { return QStringList{stem + QStringLiteral(".dat")}; }},
        {"join",
         [](const QString& folder, const QString& pieces, const QString& stem, const QByteArray& bytes) {
             QDir().mkpath(pieces);
             // bytes.mid stops at the end: piece 4 of 400,000 bytes starts at 307,200 and has
             // 92,800 bytes.
             for (int n = 1; n <= 4; ++n)
                 Write(Piece(pieces, stem, n), bytes.mid((n - 1) * 102400, 102400));
             return QStringList{QStringLiteral("join"), Piece(pieces, stem, 1), QStringLiteral("-o"),
                                folder + u'/' + stem + QStringLiteral(".out"), QStringLiteral("--force")};
         },
         [](const QString& folder, const QString& stem) { return QStringList{folder + u'/' + stem + QStringLiteral(".out")}; },
         [](const QString&) { return QStringList{}; }},
    };
    return writers;
}

// Same folder and mounts as WriterFaults, but its parameter indexes PieceWriters().
class PieceWriterFaults : public WriterFaults {
protected:
    const PieceWriter& P() const { return PieceWriters()[GetParam()]; }
    // The join's pieces lie in a folder of their own, apart from the target folder.
    QString Pieces() const { return Path(QStringLiteral("pieces")); }
    // The old content differs per target, for example "old src.003", so a target overwritten with
    // another target's old bytes would show.
    static QByteArray Old(const QString& target) { return "old " + QFileInfo(target).fileName().toUtf8(); }
    void WriteOld(const QStringList& targets)
    {
        for (const QString& t : targets)
            Write(t, Old(t));
    }
    ::testing::AssertionResult AllOld(const QStringList& targets)
    {
        // Names the first target that no longer holds its Old() content.
        for (const QString& t : targets)
            if (Read(t) != Old(t))
                return ::testing::AssertionFailure() << t.toStdString() << " changed";
        return ::testing::AssertionSuccess();
    }
    // A run over `bytes` (3,200,000: 32 pieces of 100 KB) that writes into `folder`: its
    // arguments, and each target with the bytes a whole run gives it.
    struct LargeRun {
        QStringList args;
        QStringList targets;
        QList<QByteArray> expected;
    };
    // split: setup writes src.dat of 3,200,000 bytes into `folder`, giving 31 pieces of 102,400
    // and a 32nd of 25,600 (3,200,000 − 31 × 102,400), so setup's four targets are replaced by
    // src.001 … src.032. join: pieces 5 to 32 are added to setup's four, and the one target must
    // get all the bytes.
    LargeRun SetUpLargeRun(const QString& folder, const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        LargeRun run;
        run.args = P().setup(folder, Pieces(), QStringLiteral("src"), bytes);
        run.targets = P().targets(folder, QStringLiteral("src"));
        // name is a const char*, compared through std::string so the text, not the pointer, is
        // compared.
        if (P().name == std::string("split")) {
            run.targets.clear();
            // arg(n, 3, 10, '0') pads to three digits: 7 gives "007", 32 gives "032".
            for (int n = 1; n <= 32; ++n)
                run.targets.append(folder + QStringLiteral("/src.") + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
            for (int n = 0; n < 32; ++n)
                run.expected.append(bytes.mid(n * 102400, 102400));
        } else {
            for (int n = 5; n <= 32; ++n)  // the other pieces of the larger source
                Write(Pieces() + QStringLiteral("/src.") + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')),
                      bytes.mid((n - 1) * 102400, 102400));
            for (int n = 1; n <= 4; ++n)
                Write(Piece(Pieces(), QStringLiteral("src"), n), bytes.mid((n - 1) * 102400, 102400));
            run.expected.append(bytes);
        }
        return run;
    }
    // The targets of a plain run of `bytes` into a folder of its own.
    QList<QByteArray> Expected(const QString& stem, const QByteArray& bytes)
    {
        // EXPECT, not ASSERT, because ASSERT works only in functions returning void; after a
        // failed run Read still returns "<missing>" for absent targets.
        const QString folder = Path(QStringLiteral("expected"));
        QDir().mkpath(folder);
        // A pieces folder of its own, so this run leaves Pieces() untouched for the test.
        EXPECT_EQ(RunTool(P().setup(folder, Path(QStringLiteral("expected_pieces")), stem, bytes)).exitCode, 0);
        QList<QByteArray> out;
        for (const QString& t : P().targets(folder, stem))
            out.append(Read(t));
        return out;
    }
};

TEST_P(PieceWriterFaults, AFullDiskKeepsTheOldOutputAndLeavesNothingBehind)
{
    const QString disk = Path(QStringLiteral("disk"));
    // For split the source src.dat lies on the disk beside the old targets; for join only the
    // output does.
    if (!MountTmpfs(disk, "size=1m"))
        GTEST_SKIP() << "tmpfs cannot be mounted here (needs root): full-disk case not run";
    const QStringList args = P().setup(disk, Pieces(), QStringLiteral("src"), RandomBytes(400'000, 11));
    const QStringList targets = P().targets(disk, QStringLiteral("src"));
    // The old targets are written before filling, so they keep their place on the full disk.
    WriteOld(targets);
    FillDisk(disk, 8192);

    const Result r = RunTool(args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_TRUE(AllOld(targets));
    // The disk must hold exactly the source (split's src.dat, none for join), the filler and each
    // target's name.
    QStringList expected = P().sources(QStringLiteral("src")) + QStringList{QStringLiteral("filler")};
    for (const QString& t : targets)
        expected.append(QFileInfo(t).fileName());
    expected.sort();
    EXPECT_EQ(Entries(disk), expected);
}

TEST_P(PieceWriterFaults, AReadOnlyFolderOrAFolderAsTargetIsRefused)
{
    const QString folder = Path(QStringLiteral("out"));
    QDir().mkpath(folder);
    const QStringList args = P().setup(folder, Pieces(), QStringLiteral("src"), RandomBytes(400'000, 12));
    // The first target, split's src.001 or join's src.out, is made a non-empty folder.
    const QString first = P().targets(folder, QStringLiteral("src"))[0];
    QDir().mkpath(first + QStringLiteral("/inside"));
    Result r = RunTool(args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QFileInfo(first + QStringLiteral("/inside")).isDir());

    const QString readOnly = Path(QStringLiteral("ro"));
    if (!MountTmpfs(readOnly, "size=1m"))
        GTEST_SKIP() << "tmpfs cannot be mounted here (needs root): read-only case not run";
    // For split, setup writes the source into the mount before the remount below, so it is still
    // there afterwards.
    const QStringList roArgs = P().setup(readOnly, Pieces(), QStringLiteral("src"), RandomBytes(400'000, 12));
    const QStringList targets = P().targets(readOnly, QStringLiteral("src"));
    WriteOld(targets);
    // After remounting read-only, every target must keep its old content.
    ASSERT_EQ(mount("tmpfs", QFile::encodeName(readOnly).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
    r = RunTool(roArgs);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_TRUE(AllOld(targets));
}

TEST_P(PieceWriterFaults, AFifoOrADeviceAsSourceIsRefusedWithoutHanging)
{
    // split: the FIFO is the file to cut; join: it is the first piece.
    const QString folder = Path(QStringLiteral("out"));
    QDir().mkpath(folder);
    QDir().mkpath(Pieces());
    const bool split = P().name == std::string("split");
    // For split the FIFO is fifo.dat in the target folder; for join it is fifo.001 in the pieces
    // folder.
    const QString fifo = split ? folder + QStringLiteral("/fifo.dat") : Pieces() + QStringLiteral("/fifo.001");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString out = folder + QStringLiteral("/fifo.out");
    const QStringList args = split ? QStringList{QStringLiteral("split"), fifo, QStringLiteral("--force")}
                                   : QStringList{QStringLiteral("join"), fifo, QStringLiteral("-o"), out};
    Result r = RunTool(args, 20000);
    ASSERT_TRUE(r.finished) << "the run hangs";
    EXPECT_EQ(r.exitCode, 1);
    // No first piece beside the FIFO for split, no output for join.
    EXPECT_FALSE(QFile::exists(split ? folder + QStringLiteral("/fifo.001") : out));
    if (split) {
        // A device has no pieces either (and none may appear beside it).
        r = RunTool({QStringLiteral("split"), QStringLiteral("/dev/zero"), QStringLiteral("--force")}, 20000);
        ASSERT_TRUE(r.finished) << "the run hangs";
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/zero.001")));
        // Removes a piece that a run with the right to write in /dev could have left there.
        QFile::remove(QStringLiteral("/dev/zero.001"));
    }
}

TEST_P(PieceWriterFaults, NamesOutsideShiftJisAndOf255BytesAreWritten)
{
    const QByteArray bytes = RandomBytes(400'000, 13);
    const QList<QByteArray> expected = Expected(QStringLiteral("src"), bytes);
    // 251 bytes and ".001" / ".dat" / ".out": names of 255 bytes.
    for (const QString& stem : {QStringLiteral(u"café_ß_😀"), QStringLiteral(u"출력_é"), QString(251, u'n')}) {
        SCOPED_TRACE(stem.toStdString());
        const QString folder = Path(QStringLiteral("names"));
        // Fresh target and piece folders per stem, so files of a previous stem cannot be read.
        QDir(folder).removeRecursively();
        QDir(Pieces()).removeRecursively();
        QDir().mkpath(folder);
        const Result r = RunTool(P().setup(folder, Pieces(), stem, bytes));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList targets = P().targets(folder, stem);
        // The targets come in the same order as in Expected, so each compares with its own
        // expected bytes.
        for (qsizetype i = 0; i < targets.size(); ++i)
            EXPECT_TRUE(Same(Read(targets[i]), expected[i])) << targets[i].toStdString();
    }
}

TEST_P(PieceWriterFaults, AKillMidRunLeavesEachTargetOldOrWhole)
{
    // Eight times the bytes, so that most kills land inside the run; 32 pieces.
    const QString folder = Path(QStringLiteral("out"));
    // The structured binding unpacks LargeRun's three members in their declared order.
    const auto [args, targets, expected] = SetUpLargeRun(folder, RandomBytes(3'200'000, 14));
    QRandomGenerator random(43);
    for (int kill = 0; kill < 5; ++kill) {
        WriteOld(targets);
        // Entries before the run; afterwards at most one more is allowed, a single temporary file
        // of the killed run.
        const QStringList before = Entries(folder);
        QProcess p;
        p.start(QStringLiteral(KOLBRAN_TOOL), args);
        ASSERT_TRUE(p.waitForStarted());
        p.waitForFinished(int(random.bounded(5, 120)));
        p.kill();
        p.waitForFinished();
        for (qsizetype i = 0; i < targets.size(); ++i) {
            const QByteArray now = Read(targets[i]);
            // Each target on its own must be old or whole, so a split killed mid-run may leave
            // some pieces new and the rest old.
            EXPECT_TRUE(now == Old(targets[i]) || now == expected[i])
                << "kill " << kill << ", " << targets[i].toStdString() << ": " << now.size() << " bytes";
        }
        EXPECT_LE(Entries(folder).size(), before.size() + 1) << "more than one temporary file left";
    }
    // A later run completes whatever a killed one left.
    WriteOld(targets);
    // The targets were reset to old just above, so this run must write every one whole.
    ASSERT_EQ(RunTool(args).exitCode, 0);
    for (qsizetype i = 0; i < targets.size(); ++i)
        EXPECT_TRUE(Same(Read(targets[i]), expected[i]));
}

TEST_P(PieceWriterFaults, ASourceCutShortMidRunEndsInAnErrorAndARemovedOneIsReadWhole)
{
    // split: the file to cut changes before its second piece is read; join: the second
    // piece changes as it is read.
    const bool split = P().name == std::string("split");
    const QByteArray bytes = RandomBytes(3'200'000, 15);
    const QString folder = Path(QStringLiteral("out"));
    for (const SourceChange& change : SourceChanges()) {
        SCOPED_TRACE(change.name);
        QDir(folder).removeRecursively();
        QDir(Pieces()).removeRecursively();
        const auto [args, targets, expected] = SetUpLargeRun(folder, bytes);
        // changed is split's src.dat, changed at its second read, or join's second piece, changed
        // at the first read of that piece.
        const QString changed = split ? folder + QStringLiteral("/src.dat") : Piece(Pieces(), QStringLiteral("src"), 2);
        WriteOld(targets);
        QStringList before = Entries(folder);
        ReadTrap trap;
        // Arm fails without the right to use fanotify; the skip can follow earlier changes that
        // already ran.
        if (!trap.Arm(changed, split ? 2 : 1, [&] { change.apply(changed); }))
            GTEST_SKIP() << "files cannot be watched here (fanotify needs root): source-change case not run";
        const Result r = RunTool(args);
        trap.Disarm();
        ASSERT_TRUE(r.finished) << "the run hangs";
        EXPECT_GE(trap.Reads(), split ? 2 : 1) << "the change came after the run";
        if (change.cut) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(HasJapanese(r.err)) << r.err.toStdString();
            // Pieces written before the change are whole; the others and the join's output old.
            for (qsizetype i = 0; i < targets.size(); ++i) {
                const QByteArray now = Read(targets[i]);
                // For split each piece is old or its whole expected bytes; for join the output
                // must stay old.
                EXPECT_TRUE(now == Old(targets[i]) || (split && now == expected[i])) << targets[i].toStdString();
            }
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            for (qsizetype i = 0; i < targets.size(); ++i)
                EXPECT_TRUE(Same(Read(targets[i]), expected[i])) << targets[i].toStdString();
            // A removed split source leaves the folder; for join the removed piece lies in
            // Pieces(), so this removes nothing.
            before.removeAll(QFileInfo(changed).fileName());
        }
        // Any other difference from the entries before the run is a leftover file.
        EXPECT_EQ(Entries(folder), before);
    }
}

// One instance per piece writer, named split and join.
INSTANTIATE_TEST_SUITE_P(Writers, PieceWriterFaults, ::testing::Range(0, int(PieceWriters().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(PieceWriters()[info.param].name);
                         });

INSTANTIATE_TEST_SUITE_P(Writers, WriterFaults, ::testing::Range(0, int(Writers().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString name = QString::fromLatin1(Writers()[info.param].name);
                             // gtest accepts only letters, digits and '_' in parameter names, so
                             // base64-encode becomes base64_encode.
                             return name.replace(u'-', u'_').toStdString();
                         });

}  // namespace
