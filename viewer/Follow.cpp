/*
 * Follows a text file as it grows. LastLinesStart reads backward to find where the last N lines
 * begin, and FileFollower then reads what is appended and turns it into UTF-8 lines. Start opens
 * the file and places the read position. Each Step compares the path's current identity with the
 * open file's: a replaced or vanished file is drained and left, and a new one is opened or read
 * again from its start after truncation. pending_ holds bytes with no line end yet, starting at
 * file offset pendingStart_; scanFrom_ is where the next line-end search resumes.
 */
#include "viewer/Follow.h"

#include "core/FileFacade.h"
#include "core/RuntimeError.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kolbran {

namespace {

// Backward reads of the last lines, and the step of the alignment UTF-16 needs.
constexpr int64_t kBackBlock = 64 * 1024;

int64_t Alignment(const TextForm& form)
{
    return form.IsUtf16() ? 2 : 1;
}

}  // namespace

// Counts lines + 1 line ends from the back, since the end before the first shown line marks its
// start. For "a\nb\nc\n" and lines = 2, the ends 6, 4, 2 are met and 2 is returned. With lines = 0
// the last end is returned, so no old text is shown. With too few ends the first line's start is
// returned.
int64_t LastLinesStart(QIODevice& file, const TextForm& form, int64_t size, int64_t lines,
                       const std::function<void(int64_t, int64_t)>& progress)
{
    const int64_t first = std::min<int64_t>(FirstLineStart(form), size);
    const int64_t t = TerminatorLength(form);
    int64_t wanted = lines + 1;  // the line end before the first line shown
    int64_t hi = size;
    std::vector<int64_t> ends;
    while (hi > first) {
        int64_t lo = std::max(first, hi - kBackBlock);
        // UTF-16 line ends lie at even distances from the first line's start.
        lo -= (lo - first) % Alignment(form);
        // Reads t − 1 bytes past hi so that a terminator beginning just before hi is seen whole.
        const int64_t readEnd = std::min(size, hi + t - 1);
        if (!file.seek(lo))
            throw RuntimeError(Err::DeviceIo);
        const QByteArray block = file.read(readEnd - lo);
        if (block.size() != readEnd - lo)
            throw RuntimeError(Err::InputPastEnd);
        const auto* p = reinterpret_cast<const uint8_t*>(block.constData());
        ends.clear();
        for (int64_t at = 0; at < hi - lo;) {
            const int64_t k = FindLineEnd(form, p + at, block.size() - at);
            // An end at or after hi lies in the block above and was counted there.
            if (k < 0 || at + k >= hi - lo)
                break;
            ends.push_back(lo + at + k + t);
            at += k + t;
        }
        for (auto e = ends.rbegin(); e != ends.rend(); ++e)
            if (--wanted == 0)
                return *e;
        hi = lo;
        if (progress)
            progress(size - hi, size);
    }
    return first;
}

FileFollower::FileFollower(const QString& path, bool detect) : path_(path), detect_(detect) {}

FileFollower::~FileFollower() = default;

// Looks at the path as it is now, not at the open file; Step compares the identity set here with
// id_ to notice a replaced file.
FileFollower::NameState FileFollower::LookAtName(Identity* id) const
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return NameState::Missing;
    if (!S_ISREG(st.st_mode))
        return NameState::NotRegular;
    *id = Identity{int64_t(st.st_dev), int64_t(st.st_ino)};
    return NameState::Present;
#else
    const FileAttributes a = GetFileAttributes(path_);
    if (!a.exists)
        return NameState::Missing;
    if (a.isFolder || a.special)
        return NameState::NotRegular;
    const FileIdentity named = IdentityOfPath(path_);
    if (named.Known()) {
        *id = Identity{named.volume, named.node};
        return NameState::Present;
    }
    // Where the file system has no file index, a file made anew is told by its time of creation.
    const QFileInfo info(path_);
    *id = Identity{0, info.birthTime().toMSecsSinceEpoch()};
    return NameState::Present;
#endif
}

void FileFollower::Open(const Identity& id)
{
    file_ = OpenFile(path_, int(QIODevice::ReadOnly | QIODevice::Unbuffered), FileShare::Shared);
    id_ = id;
    pending_.clear();
    scanFrom_ = 0;
    isoState_ = 0;
    DetectForm(OpenSize());
    // The start is capped at the size, for a file shorter than what precedes its first line.
    readPos_ = pendingStart_ = std::min<int64_t>(FirstLineStart(form_), OpenSize());
}

void FileFollower::Close()
{
    file_.reset();
    id_ = Identity{};
    pending_.clear();
    scanFrom_ = 0;
}

// Measures the open handle where fstat is available, so a file renamed or deleted under its path
// keeps its own size.
int64_t FileFollower::OpenSize() const
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::fstat(file_->handle(), &st) == 0)
        return int64_t(st.st_size);
#endif
    return file_->size();
}

void FileFollower::DetectForm(int64_t size)
{
    form_ = ReadTextForm(*file_, detect_);
    // A file still shorter than the sample (a log just begun) is looked at again as it
    // grows: its first line end or its first non-ASCII character may be still to come.
    formSettled_ = !detect_ || size >= kFormSampleSize;
}

// Throws for a missing, non-regular or unidentifiable path; a negative line count is taken as
// zero.
void FileFollower::Start(int64_t lines, const std::function<void(int64_t, int64_t)>& progress)
{
    const FileAttributes a = GetFileAttributes(path_);
    if (!a.exists)
        throw RuntimeError(Err::FileNotFound, path_);
    if (a.isFolder || a.special)
        throw RuntimeError(Err::PathFileAccess, path_);
    Identity id;
    if (LookAtName(&id) != NameState::Present)
        throw RuntimeError(Err::PathFileAccess, path_);
    Open(id);
    const int64_t size = OpenSize();
    readPos_ = pendingStart_ =
        LastLinesStart(*file_, form_, size, std::max<int64_t>(0, lines), progress);
}

void FileFollower::Emit(FollowStep& step, QByteArrayView bytes)
{
    step.text += DecodeText(form_, bytes, isoState_).toUtf8();
    step.text += '\n';
    ++step.lines;
}

void FileFollower::TakeLines(FollowStep& step)
{
    const int64_t t = TerminatorLength(form_);
    const auto* p = reinterpret_cast<const uint8_t*>(pending_.constData());
    const int64_t n = pending_.size();
    int64_t lineStart = 0;
    for (;;) {
        const int64_t k = FindLineEnd(form_, p + scanFrom_, n - scanFrom_);
        if (k < 0)
            break;
        const int64_t end = scanFrom_ + k;
        Emit(step, QByteArrayView(pending_.constData() + lineStart, end - lineStart));
        // A real line end closes any ISO-2022-JP shift, so the next line decodes from the initial
        // state.
        isoState_ = 0;
        lineStart = scanFrom_ = end + t;
    }
    // A line end may begin in the last t − 1 bytes; UTF-16 keeps the search on even bytes.
    scanFrom_ = std::max(lineStart, n - (t - 1));
    scanFrom_ -= (scanFrom_ - lineStart) % Alignment(form_);
    // A line that grew too long without an end is given in pieces.
    while (n - lineStart >= kFollowLongLine) {
        const int64_t window = std::min<int64_t>(kFormChunkSize, kFollowLongLine);
        const int64_t from = lineStart + kFollowLongLine - window;
        uint8_t state = isoState_;
        if (form_.encoding == TextEncoding::Iso2022Jp)
            state = Iso2022StateAfter(QByteArrayView(p + lineStart, from - lineStart), isoState_);
        const ChunkEnd cut = ChunkLineEnd(form_, p + from, window, &state);
        // At least one byte is taken, so the loop advances even where no cut is found.
        const int64_t piece = from - lineStart + std::max<int64_t>(1, cut.length);
        Emit(step, QByteArrayView(pending_.constData() + lineStart, piece));
        isoState_ = Iso2022StateAfter(QByteArrayView(p + lineStart, piece), isoState_);
        lineStart += piece;
        scanFrom_ = std::max(scanFrom_, lineStart);
    }
    // pendingStart_ and scanFrom_ are shifted with the removal so they stay matched to pending_.
    pending_.remove(0, lineStart);
    pendingStart_ += lineStart;
    scanFrom_ -= lineStart;
}

// Emits the waiting bytes as a last line without their end; used before leaving a file or after
// truncation.
void FileFollower::GiveUnfinishedLine(FollowStep& step)
{
    if (!pending_.isEmpty())
        Emit(step, pending_);
    pendingStart_ += pending_.size();
    pending_.clear();
    scanFrom_ = 0;
    isoState_ = 0;
}

void FileFollower::Read(FollowStep& step, int64_t limit)
{
    const int64_t size = OpenSize();
    // While the form is unsettled, each growth triggers detection again on the larger file.
    if (!formSettled_ && size > readPos_) {
        const TextForm before = form_;
        DetectForm(size);
        if (!(form_ == before)) {
            // The lines so far are read again in the form found now; a mark found only now
            // is no text.
            scanFrom_ = 0;
            const int64_t first = FirstLineStart(form_);
            if (pendingStart_ < first) {
                // No more bytes are dropped than are pending.
                const int64_t drop = std::min<int64_t>(first - pendingStart_, pending_.size());
                pending_.remove(0, drop);
                pendingStart_ += drop;
            }
        }
    }
    int64_t want = size - readPos_;
    if (limit >= 0 && want > limit) {
        want = limit;
        // step.more tells the caller that bytes are left for a later step.
        step.more = true;
    }
    if (want <= 0)
        return;
    if (!file_->seek(readPos_))
        throw RuntimeError(Err::DeviceIo, path_);
    const qsizetype old = pending_.size();
    pending_.resize(old + qsizetype(want));
    const qint64 got = file_->read(pending_.data() + old, want);
    // A short or failed read (−1) keeps only the bytes actually received, and readPos_ moves by
    // those alone.
    pending_.resize(old + qsizetype(std::max<qint64>(0, got)));
    readPos_ += std::max<qint64>(0, got);
    TakeLines(step);
}

FollowStep FileFollower::Step()
{
    FollowStep step;
    Identity named;
    const NameState name = LookAtName(&named);
    // Reopens when the path is gone, nothing is open, or the path now names a different file.
    if (name != NameState::Present || !file_ || !(named == id_)) {
        if (file_) {
            // What the old file still holds is read to its end before it is left.
            while (OpenSize() > readPos_) {
                const int64_t before = readPos_;
                Read(step, -1);
                // Stops when a read brings nothing, so a size that stays above what can be read
                // cannot loop forever.
                if (readPos_ == before)
                    break;
            }
            GiveUnfinishedLine(step);
            Close();
            if (name == NameState::Present)
                step.notices << path_ + QStringLiteral(" has been replaced; following new file");
            else
                step.notices << path_ + QStringLiteral(" has become inaccessible");
            // Records that a loss was reported, so a later reappearance gets its own notice.
            missingSaid_ = true;
        }
        if (name != NameState::Present)
            return step;
        try {
            Open(named);
        } catch (const RuntimeError&) {
            // Not readable (yet): looked at again at the next step.
            return step;
        }
        // The "appeared" notice is given only when no "replaced" notice came in the same step.
        if (missingSaid_ && step.notices.isEmpty())
            step.notices << path_ + QStringLiteral(" has appeared; following new file");
        missingSaid_ = false;
    }
    const int64_t size = OpenSize();
    // A size below the read position means the file was cut: pending bytes are flushed, and
    // reading starts again at its first line in a freshly detected form.
    if (size < readPos_) {
        GiveUnfinishedLine(step);
        step.notices << path_ + QStringLiteral(": file truncated");
        DetectForm(size);
        readPos_ = pendingStart_ = std::min<int64_t>(FirstLineStart(form_), size);
    }
    Read(step, kFollowReadLimit);
    return step;
}

}  // namespace kolbran
