#include "splitjoin/SplitJoin.h"

#include "core/AppState.h"
#include "core/EventLoop.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/Numbers.h"
#include "core/OutputFile.h"
#include "core/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <deque>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolbran {

namespace {

// Pieces are plain byte slices, so the copy block size is free: large blocks keep a split
// as fast as the system's own tools.
constexpr int64_t kCopyBlock = 1 << 20;
// A copy inside the kernel goes in slices of this size, so that the progress moves and a
// stop signal is seen between them.
constexpr int64_t kKernelSlice = int64_t(16) << 20;

// The bytes a split or a join has copied, told to its progress hook.
struct CopyMeter {
    const SplitJoinProgress* progress = nullptr;
    int64_t done = 0;
    int64_t total = 0;
    void Add(int64_t bytes)
    {
        done += bytes;
        if (progress && *progress)
            (*progress)(done, total);
    }
};

#ifdef Q_OS_LINUX
// Copies inside the kernel between two unbuffered files, from their current positions.
// Returns the bytes left when the file system cannot do it.
int64_t KernelCopy(QIODevice& from, QIODevice& to, int64_t length, CopyMeter* meter)
{
    auto* in = qobject_cast<QFileDevice*>(&from);
    auto* out = qobject_cast<QFileDevice*>(&to);
    if (!in || !out || in->handle() < 0 || out->handle() < 0 ||
        !(in->openMode() & QIODevice::Unbuffered) || !(out->openMode() & QIODevice::Unbuffered))
        return length;
    while (length > 0) {
        const ssize_t done = ::copy_file_range(in->handle(), nullptr, out->handle(), nullptr,
                                               size_t(std::min(length, kKernelSlice)), 0);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
                return length;
            throw RuntimeError(ErrorFromErrno(errno));
        }
        if (done == 0)
            throw RuntimeError(Err::InputPastEnd);  // the source shrank during the run
        length -= done;
        if (meter)
            meter->Add(done);
    }
    return 0;
}
#endif

// Copies exactly `length` bytes from `from` to `to`.
void CopyBytes(QIODevice& from, QIODevice& to, int64_t length, CopyMeter* meter = nullptr)
{
#ifdef Q_OS_LINUX
    length = KernelCopy(from, to, length, meter);
    if (length == 0)
        return;
#endif
    std::vector<char> buffer(size_t(std::min(length, kCopyBlock)));
    while (length > 0) {
        const qint64 want = std::min<int64_t>(length, int64_t(buffer.size()));
        const qint64 got = from.read(buffer.data(), want);
        if (got < 0) {
            if (auto* file = qobject_cast<QFileDevice*>(&from))
                ThrowFileError(*file, Err::DeviceIo);
            throw RuntimeError(Err::DeviceIo);
        }
        if (got == 0)
            throw RuntimeError(Err::InputPastEnd);  // the source shrank during the run
        if (to.write(buffer.data(), got) != got) {
            if (auto* file = qobject_cast<QFileDevice*>(&to))
                ThrowFileError(*file, Err::DiskFull);
            throw RuntimeError(Err::DeviceIo);
        }
        length -= got;
        if (meter)
            meter->Add(got);
    }
}

// New pieces on their way in: each written under a unique name beside its own, then the
// batch synced side by side and renamed over the pieces' names.
class PieceBatch {
public:
    PieceBatch() = default;
    PieceBatch(const PieceBatch&) = delete;
    PieceBatch& operator=(const PieceBatch&) = delete;
    ~PieceBatch()
    {
        if (committer_.joinable())
            committer_.join();
        ReleaseReplaced();
        for (const std::deque<Entry>* batch : {&committing_, &entries_}) {
            for (const Entry& e : *batch) {
                if (e.fd >= 0)
                    ::close(e.fd);
                else
                    QFile::remove(e.temp);
            }
        }
    }

    // Copies the next `length` bytes of `source` into a new file for `pieceName`.
    void Write(QIODevice& source, const QString& pieceName, int64_t length, CopyMeter* meter = nullptr)
    {
        Entry e;
        e.target = FromNativeSeparators(pieceName);
        // A piece that is a link is replaced at the file it leads to; an existing piece
        // keeps its permissions.
        const QFileInfo old(e.target);
        if (old.isSymLink() && old.exists())
            e.target = old.canonicalFilePath();
        const QFileInfo existing(e.target);
        e.folder = existing.absolutePath();
        QFile piece;
#ifdef Q_OS_LINUX
        // Unnamed until it is synced and put in place, so that a killed run leaves nothing.
        e.fd = ::open(QFile::encodeName(e.folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (e.fd >= 0) {
            entries_.push_back(e);
            struct stat st {};
            if (existing.exists() && ::stat(QFile::encodeName(e.target).constData(), &st) == 0)
                ::fchmod(e.fd, st.st_mode & 07777);
            // Unbuffered, so that the bytes can be copied inside the kernel.
            if (!piece.open(e.fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
                ThrowFileError(piece, Err::PathNotFound);
        }
#endif
        if (e.fd < 0) {
            for (int attempt = 0;; ++attempt) {
                piece.setFileName(TempName(e.folder));
                errno = 0;
                if (piece.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
                    break;
                if (!piece.exists() || attempt >= 100)
                    ThrowFileError(piece, Err::PathNotFound);
            }
            e.temp = piece.fileName();
            entries_.push_back(e);
            if (existing.exists())
                piece.setPermissions(existing.permissions());
        }
        CopyBytes(source, piece, length, meter);
        // The disk starts on it now, so that the batch's sync has little left to wait for.
        StartWriteBack(piece.handle(), 0, 0);
        errno = 0;
        piece.close();
        if (piece.error() != QFileDevice::NoError)
            ThrowFileError(piece, Err::DiskFull);
        bytes_ += length;
    }

    bool Full() const { return entries_.size() >= kPieces || bytes_ >= kBytes; }

    // Syncs the batch, then puts every piece in place. This goes on beside the writing of
    // the next batch, which would otherwise wait for the disk; the batch before is in
    // place first (Finish).
    void Commit()
    {
        Finish();
        if (entries_.empty())
            return;
        committing_ = std::move(entries_);
        entries_.clear();
        bytes_ = 0;
        try {
            committer_ = std::thread([this] {
                try {
                    Put(committing_);
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            Put(committing_);  // no thread to spare: put in place here
        }
    }

    // Waits until the batches committed so far are in place; throws what stopped one.
    void Finish()
    {
        if (committer_.joinable())
            committer_.join();
        if (failure_) {
            const std::exception_ptr failure = failure_;
            failure_ = nullptr;
            std::rethrow_exception(failure);
        }
    }

private:
    struct Entry {
        QString target;
        QString folder;
        QString temp;  // the name it is written under, or given just before it takes its place
        int fd = -1;   // an unnamed file
    };

    void Put(std::deque<Entry>& entries)
    {
        QStringList paths;
        for (const Entry& e : entries)
            paths.append(e.fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(e.fd) : e.temp);
        errno = 0;
        if (!SyncFiles(paths))
            throw RuntimeError(errno ? ErrorFromErrno(errno) : Err::DeviceIo,
                               entries.front().target);
        // The pieces the previous batch replaced are gone by now, so that at most one
        // batch of them is held.
        ReleaseReplaced();
        while (!entries.empty()) {
            Entry& e = entries.front();
            if (e.fd >= 0)
                Name(e);
            const int old = HoldReplaced(e.target);
            errno = 0;
            if (!RenameReplacing(e.temp, e.target)) {
                const int saved = errno;
                if (old >= 0)
                    ::close(old);
                throw RuntimeError(saved ? ErrorFromErrno(saved) : Err::PermissionDenied, e.target);
            }
            if (old >= 0)
                replaced_.push_back(old);
            entries.pop_front();
        }
        // Freeing an old piece waits for the disk where the file system discards freed
        // blocks (3 to 20 ms a piece here, more than its copy): it goes on side by side,
        // beside the next batch's copy, instead of inside each rename.
        while (!replaced_.empty()) {
            const int fd = replaced_.back();
            try {
                releasing_.emplace_back([fd] { ::close(fd); });
            } catch (const std::system_error&) {
                ::close(fd);  // no thread to spare: freed here
            }
            replaced_.pop_back();
        }
    }

    // A reference to the file a piece replaces, so that the rename only unlinks it and the
    // file is freed when the reference is closed; -1 when there is none.
    static int HoldReplaced(const QString& target)
    {
#ifdef Q_OS_LINUX
        return ::open(QFile::encodeName(target).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
        Q_UNUSED(target);
        return -1;
#endif
    }

    // Waits until the pieces replaced so far are freed.
    void ReleaseReplaced()
    {
        for (std::thread& t : releasing_)
            t.join();
        releasing_.clear();
        for (const int fd : replaced_)
            ::close(fd);
        replaced_.clear();
    }

    static constexpr size_t kPieces = 32;
    static constexpr int64_t kBytes = int64_t(256) << 20;

    // Gives an unnamed file a unique name beside its target (one at a time: a killed run
    // leaves at most this one).
    static void Name(Entry& e)
    {
#ifdef Q_OS_LINUX
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(e.fd);
        for (int attempt = 0;; ++attempt) {
            const QString name = TempName(e.folder);
            if (::linkat(AT_FDCWD, link.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                e.temp = name;
                break;
            }
            if (errno != EEXIST || attempt >= 100)
                throw RuntimeError(ErrorFromErrno(errno), e.target);
        }
        ::close(e.fd);
        e.fd = -1;
#else
        Q_UNUSED(e);
#endif
    }

    static QString TempName(const QString& folder)
    {
        static const char16_t kChars[] =
            u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QString s(6, u'x');
        for (QChar& c : s)
            c = QChar(kChars[QRandomGenerator::global()->bounded(62)]);
        return folder + QStringLiteral("/.kolbran-") + s;
    }

    std::deque<Entry> entries_;
    int64_t bytes_ = 0;
    // The batch being put in place by `committer_`, and what stopped it.
    std::deque<Entry> committing_;
    std::thread committer_;
    std::exception_ptr failure_;
    // Touched by whoever puts a batch in place, one at a time.
    std::vector<int> replaced_;
    std::vector<std::thread> releasing_;
};

QString AbsolutePath(const QString& path)
{
    return QFileInfo(FromNativeSeparators(path)).absoluteFilePath();
}

const QString& SameNameMessage()
{
    static const QString text = QStringLiteral(u"元ファイルと同名のファイル名は使用できません。");
    return text;
}

// True when `path` is itself a piece name of its own base (movie.004): splitting it would
// delete the source before reading it.
bool IsOwnPieceName(const QString& path)
{
    const QString base = PieceBase(path);
    const QString rest = path.mid(base.size());
    if (rest.size() != 4 || rest[0] != u'.')
        return false;
    int number = 0;
    for (int i = 1; i < 4; ++i) {
        if (rest[i] < u'0' || rest[i] > u'9')
            return false;
        number = number * 10 + (rest[i].unicode() - u'0');
    }
    return number >= 1;
}

bool IgnoredName(const QString& name)
{
    return name.isEmpty() || name.contains(u'*');
}

// A pipe or a device has no size to cut and its reading may never end.
void ReportNotRegular(AppState& state, const QString& name)
{
    state.prompter.Message(QStringLiteral(u"「") + name + QStringLiteral(u"」は通常のﾌｧｲﾙではないため開けません。"),
                           MsgIcon::Warning);
}

bool ReportMissing(AppState& state, const QString& name)
{
    if (FileExists(name)) {
        if (!GetFileAttributes(name).special)
            return false;
        ReportNotRegular(state, name);
        return true;
    }
    state.prompter.Message(QStringLiteral(u"「") + name + QStringLiteral(u"」ﾌｧｲﾙはありません。"),
                           MsgIcon::None);
    return true;
}

// Joins the pieces into `output`. The join goes to a temporary file beside it that takes
// its name only when complete: an existing output stays whole, and a failed or killed join
// leaves no partial one.
void JoinInto(const QString& output, const QString& base, const SplitJoinProgress& progress)
{
    OutputFile file(FromNativeSeparators(output));
    // Unbuffered, so that the pieces can be copied inside the kernel.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        ThrowFileError(file, QFileInfo::exists(FromNativeSeparators(output)) ? Err::PermissionDenied : Err::PathNotFound);
    YieldToEventLoopNow();
    Ketsugou(file, base, progress);
    errno = 0;
    if (!file.commit())
        ThrowFileError(file, Err::DiskFull);
}

}  // namespace

QString PieceBase(const QString& path)
{
    const qsizetype dot = path.indexOf(u'.');
    return dot < 0 ? path : path.left(dot);
}

QString PieceName(const QString& base, int number)
{
    return base + u'.' + ZeroPad(number, 3);
}

int64_t PieceCount(int64_t sourceSize, int64_t pieceSize)
{
    if (sourceSize <= 0)
        return 1;
    return (sourceSize + pieceSize - 1) / pieceSize;
}

std::optional<int> SmallestFittingScrollValue(int64_t sourceSize)
{
    const int64_t perPiece = (sourceSize + kMaxPieces - 1) / kMaxPieces;
    const int64_t value = std::max<int64_t>(kPieceScrollMin, (perPiece + kPieceUnit - 1) / kPieceUnit);
    if (value > kPieceScrollMax)
        return std::nullopt;
    return int(value);
}

void ReadB(QIODevice& source, const QString& pieceName, int64_t length)
{
    PieceBatch batch;
    batch.Write(source, pieceName, length);
    batch.Commit();
    batch.Finish();
}

int Bunkatsu(QIODevice& source, int64_t size, const QString& base, int64_t pieceSize,
             const SplitJoinProgress& progress)
{
    CopyMeter meter{&progress, 0, size};
    // The pieces are written beside their names and take them only when complete and on
    // the disk, a batch at a time: a failed or killed split leaves each piece as it was or
    // whole, never cut short, and a batch costs one wait for the disk instead of one a piece.
    PieceBatch batch;
    int64_t remaining = size;
    int n = 1;
    for (;;) {
        const int64_t length = std::min(pieceSize, remaining);
        batch.Write(source, PieceName(base, n), length, &meter);
        if (batch.Full())
            batch.Commit();
        if (pieceSize >= remaining)
            break;
        remaining -= pieceSize;
        ++n;
    }
    batch.Commit();
    batch.Finish();
    return n;
}

namespace {

void CopyPiece(QIODevice& output, const QString& pieceName, CopyMeter* meter)
{
    const std::unique_ptr<QFile> piece =
        OpenFile(pieceName, QIODevice::ReadOnly | QIODevice::Unbuffered, FileShare::Shared);
    CopyBytes(*piece, output, piece->size(), meter);
    piece->close();
    // The disk starts on what is written while the next piece is copied, so that the final
    // sync has little left to wait for.
    if (auto* file = qobject_cast<QFileDevice*>(&output); file && file->handle() >= 0)
        StartWriteBack(file->handle(), 0, 0);
}

}  // namespace

void ReadK(QIODevice& output, const QString& pieceName)
{
    CopyPiece(output, pieceName, nullptr);
}

int ExistingPieceCount(const QString& base)
{
    int n = 0;
    while (n < kMaxPieces && FileExists(PieceName(base, n + 1)))
        ++n;
    return n;
}

QStringList LeftoverPieces(const QString& base, int pieceCount)
{
    QStringList names;
    for (int n = pieceCount + 1; n <= kMaxPieces && FileExists(PieceName(base, n)); ++n)
        names.append(PieceName(base, n));
    return names;
}

QString LeftoverQuestion(const AppState& state, const QStringList& leftovers)
{
    QString text = QStringLiteral(u"「") + FileNamePart(FromNativeSeparators(leftovers.value(0))) + QStringLiteral(u"」");
    if (leftovers.size() > 1)
        text += QStringLiteral(u"以降の") + FormatCount(int64_t(leftovers.size())) + QStringLiteral(u"個のﾌｧｲﾙ");
    return text + QStringLiteral(u"は分割ﾌｧｲﾙと一緒に結合されます。") + state.settings.LineBreak +
           QStringLiteral(u"削除しますか？");
}

int Ketsugou(QIODevice& output, const QString& base, const SplitJoinProgress& progress)
{
    const int count = ExistingPieceCount(base);
    CopyMeter meter{&progress, 0, 0};
    if (progress)
        for (int n = 1; n <= count; ++n)
            meter.total += QFileInfo(FromNativeSeparators(PieceName(base, n))).size();
    for (int n = 1; n <= count; ++n)
        CopyPiece(output, PieceName(base, n), &meter);
    return count;
}

SplitJoinOutcome RunSplit(AppState& state, const QString& name, int scrollValue,
                          const std::function<void()>& beforeWrite, const SplitJoinProgress& progress)
{
    if (IgnoredName(name))
        return SplitJoinOutcome::Nothing;
    if (ReportMissing(state, name))
        return SplitJoinOutcome::Refused;
    try {
        const int64_t pieceSize = PieceSize(scrollValue);
        const QString base = PieceBase(name);
        const int64_t size = QFileInfo(FromNativeSeparators(name)).size();
        if (IsOwnPieceName(name)) {
            state.prompter.Message(SameNameMessage(), MsgIcon::Critical);
            return SplitJoinOutcome::Refused;
        }
        // Three digits cannot name a piece 1000, and a join reads at most 999 pieces.
        if (PieceCount(size, pieceSize) > kMaxPieces) {
            const std::optional<int> fits = SmallestFittingScrollValue(size);
            QString text = QStringLiteral(u"分割数が999を超えるため分割できません。") + state.settings.LineBreak;
            if (fits)
                text += QStringLiteral(u"分割量を") + FormatCount(int64_t(*fits) * 10) +
                        QStringLiteral(u" KB 以上にしてください。");
            else
                text += QStringLiteral(u"最大の分割量でも999個に収まりません。");
            state.prompter.Message(text, MsgIcon::Warning);
            return SplitJoinOutcome::Refused;
        }
        // A read-only piece is refused before anything is written, as a join's output is.
        const int count = int(PieceCount(size, pieceSize));
        for (int n = 1; n <= count; ++n) {
            const FileAttributes a = GetFileAttributes(PieceName(base, n));
            if (a.exists && (a.readOnly || a.isFolder))
                throw RuntimeError(Err::PermissionDenied, PieceName(base, n));
        }
        // Files after the last new piece would be joined after it. They may be the user's
        // own: they go only when the user says so.
        const QStringList leftovers = LeftoverPieces(base, count);
        const bool dropLeftovers =
            !leftovers.isEmpty() &&
            state.prompter.Message(LeftoverQuestion(state, leftovers), MsgIcon::Question, MsgButtons::YesNo) ==
                MsgAnswer::Yes;
        if (beforeWrite)
            beforeWrite();
        const std::unique_ptr<QFile> source =
            OpenFile(name, QIODevice::ReadOnly | QIODevice::Unbuffered, FileShare::Shared);
        Bunkatsu(*source, size, base, pieceSize, progress);
        source->close();
        if (dropLeftovers)
            for (const QString& leftover : leftovers) {
                QFile stale(FromNativeSeparators(leftover));
                if (!stale.remove())
                    ThrowFileError(stale, Err::PermissionDenied);
            }
        return SplitJoinOutcome::Done;
    } catch (const RuntimeError& e) {
        ReportError(state, e, 1);
        return SplitJoinOutcome::Failed;
    }
}

SplitJoinOutcome RunJoin(AppState& state, const QString& name, const JoinOptions& options)
{
    if (IgnoredName(name))
        return SplitJoinOutcome::Nothing;
    if (ReportMissing(state, name))
        return SplitJoinOutcome::Refused;
    try {
        const QString base = PieceBase(name);
        QString output;
        if (options.output) {
            output = *options.output;
        } else {
            const QString folder = QDir::currentPath();
            FileDialogRequest request;
            request.title = kJoinSaveTitle;
            request.filter = kJoinSaveFilter;
            request.initialName = base;
            try {
                output = state.prompter.SaveFileName(request);
            } catch (const RuntimeError&) {
                QDir::setCurrent(folder);
                throw;
            }
            QDir::setCurrent(folder);
        }
        if (output.isEmpty())
            return SplitJoinOutcome::Nothing;
        // Writing over a piece would destroy it before it is read.
        const QString target = AbsolutePath(output);
        bool sameName = target == AbsolutePath(name);
        const int pieces = ExistingPieceCount(base);
        for (int n = 1; n <= pieces && !sameName; ++n)
            sameName = target == AbsolutePath(PieceName(base, n));
        if (sameName) {
            state.prompter.Message(SameNameMessage(), MsgIcon::Critical);
            return SplitJoinOutcome::Refused;
        }
        for (int n = 1; n <= pieces; ++n)
            if (GetFileAttributes(PieceName(base, n)).special) {
                ReportNotRegular(state, PieceName(base, n));
                return SplitJoinOutcome::Refused;
            }
        if (options.confirmOverwrite && CheckSaveTarget(state, output) != SaveTarget::Allowed)
            return SplitJoinOutcome::Refused;
        if (GetFileAttributes(output).readOnly)
            throw RuntimeError(Err::PermissionDenied, output);
        if (options.beforeWrite)
            options.beforeWrite();
        JoinInto(output, base, options.progress);
        return SplitJoinOutcome::Done;
    } catch (const RuntimeError& e) {
        ReportError(state, e, 0);
        return e.Number() == Err::DialogCancelled ? SplitJoinOutcome::Nothing : SplitJoinOutcome::Failed;
    }
}

}  // namespace kolbran
