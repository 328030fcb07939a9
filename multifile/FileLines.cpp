/*
 * Reads a file as a run of lines held in one growing buffer, and finds the file's text form
 * (encoding and line end) from the first bytes read. The lines can be cut at line ends (Next) or
 * at the chunk boundaries the line index uses (NextChunkLine). Fill first drops the bytes already
 * handed out, so each view returned points into the buffer only until the next call. A caller's
 * buffer can be lent to reuse_: it is swapped in by the constructor and handed back by Close. On
 * Unix a regular file is read through a raw descriptor under a shared lock; otherwise OpenFile is
 * used.
 */
#include "multifile/FileLines.h"

#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/RuntimeError.h"
#include "core/TextForm.h"
#include "viewer/ChunkLineEnd.h"
#include "viewer/LineLoader.h"
#include "viewer/Transforms.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>

namespace kolbran {

namespace {

// Each Fill asks for one MiB more.
constexpr qsizetype kBlock = 1 << 20;

// Where a piece of at most `limit` bytes of a Shift_JIS line may end without cutting a
// double-byte character.
qsizetype SjisPieceEnd(const char* data, qsizetype limit)
{
    qsizetype p = 0;
    while (p < limit) {
        const qsizetype step = IsSjisLeadByte(uchar(data[p])) ? 2 : 1;
        if (p + step > limit)
            break;
        p += step;
    }
    return p > 0 ? p : limit;
}

}  // namespace

// Folders and special files throw PathFileAccess. A missing path passes, and the open that follows
// reports it.
void RefuseNotRegularFile(const QString& path)
{
    const FileAttributes kind = GetFileAttributes(path);
    if (kind.exists && (kind.isFolder || kind.special))
        throw RuntimeError(Err::PathFileAccess, path);
}

// A lent buffer is swapped in and emptied with resize(0), which keeps its allocation.
FileLines::FileLines(const QString& path, Cut cut, bool detect, QByteArray* reuse, bool regularOnly)
    : reuse_(reuse), chunks_(cut == Cut::Chunks)
{
    if (reuse_ != nullptr) {
        buffer_.swap(*reuse_);
        buffer_.resize(0);
    }
    try {
        Open(path, regularOnly);
        // The form from the first bytes read, which stay in the buffer for the lines.
        while (buffer_.size() < kFormSampleSize && Fill()) {
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the descriptor and the lent
        // buffer are released here before rethrowing.
        Close();
        throw;
    }
    form_ = detect ? DetectTextForm(buffer_) : LiteralTextForm(buffer_);
    utf16_ = form_.IsUtf16();
    // The mark is skipped only when the buffer holds all of it. A file shorter than the mark keeps
    // offset 0.
    const int mark = buffer_.size() >= FirstLineStart(form_) ? FirstLineStart(form_) : 0;
    if (chunks_) {
        // By the chunk rules the mark is part of line 1's first chunk.
        markAhead_ = mark;
    } else {
        begin_ = mark;
        consumed_ = mark;
    }
}

// A failed ::open leaves fd_ negative and falls through to the general path, which raises the
// usual error.
void FileLines::Open(const QString& path, bool regularOnly)
{
#ifdef Q_OS_UNIX
    // A regular file is opened after one look at its entry (a FIFO or device is never opened:
    // it could wait or never end); anything else goes the general way, for its message.
    const QByteArray native = QFile::encodeName(FromNativeSeparators(path));
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    // With regularOnly, anything but an existing regular file is refused here, before any open.
    if (regularOnly && !(exists && S_ISREG(st.st_mode)))
        throw RuntimeError(exists ? Err::PathFileAccess : Err::FileNotFound, path);
    if (exists && S_ISREG(st.st_mode)) {
        fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        // The shared lock as OpenFile takes it: only an exclusive holder makes it fail.
        if (fd_ >= 0 && ::flock(fd_, LOCK_SH | LOCK_NB) != 0)
            throw RuntimeError(Err::PermissionDenied, path);
        // size_ is taken from the same stat that was checked, not from a second look.
        size_ = st.st_size;
    }
    if (fd_ >= 0)
        return;
#else
    if (regularOnly) {
        const QFileInfo info(path);
        if (!info.isFile())
            throw RuntimeError(info.exists() ? Err::PathFileAccess : Err::FileNotFound, path);
    }
#endif
    RefuseNotRegularFile(path);
    file_ = OpenFile(path, QIODevice::ReadOnly);
    size_ = file_->size();
}

// Close can be called more than once. reuse_ is cleared so the buffer goes back only once.
void FileLines::Close()
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
#endif
    if (reuse_ != nullptr)
        reuse_->swap(buffer_);
    reuse_ = nullptr;
}

// begin_ is the offset in the buffer and consumed_ the offset in the file; both advance together.
// lineIsoState_ keeps the ISO-2022-JP state at the line's start for Text. A line cut at a
// terminator resets the state to 0; a piece carries its state into the next piece.
void FileLines::Take(QByteArrayView* line, qsizetype bytes, bool ended)
{
    const char* data = buffer_.constData() + begin_;
    *line = QByteArrayView(data, bytes);
    consumed_ += bytes;
    begin_ += bytes;
    ++line_;
    lineIsoState_ = isoState_;
    if (form_.encoding == TextEncoding::Iso2022Jp)
        isoState_ = ended ? 0 : Iso2022StateAfter(*line, isoState_);
}

// Works on a local copy of the ISO state, because the real state advances only in Take. A step of
// zero or less counts as a full chunk, so the loop always advances. A tail shorter than one chunk
// is left for the next piece.
qsizetype FileLines::PieceEnd(const char* data, qsizetype limit)
{
    if (utf16_)
        return limit;
    if (form_.encoding == TextEncoding::ShiftJis)
        return SjisPieceEnd(data, limit);
    // Whole characters of the form, found a chunk at a time as the line index cuts them.
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    qsizetype at = 0;
    uint8_t state = isoState_;
    while (at + kFormChunkSize <= limit) {
        const ChunkEnd e = ChunkLineEnd(form_, p + at, kFormChunkSize, &state);
        const qsizetype step = qsizetype(e.length) - (e.splitBack ? 1 : 0);
        at += step > 0 ? step : kFormChunkSize;
    }
    return at > 0 ? at : limit;
}

qsizetype FileLines::EndStart(QByteArrayView line) const
{
    return LineEndStart(line, form_);
}

// For Shift_JIS with a display code, only the content is converted; the terminator bytes are
// appended as they are.
QString FileLines::Text(QByteArrayView line, int displayCode) const
{
    if (form_.IsLiteral())
        return FileLineText(line, utf16_, displayCode);
    if (form_.encoding != TextEncoding::ShiftJis)
        return DecodeText(form_, line, lineIsoState_);
    if (displayCode == 0)
        return FromSjis(line);
    const qsizetype content = EndStart(line);
    return FromSjis(ConvertLineContent(displayCode, line.first(content))) + FromSjis(line.sliced(content));
}

// First tops the buffer up to one chunk, unless the file ends sooner.
bool FileLines::NextChunkLine(QByteArrayView* line)
{
    while (buffer_.size() - begin_ < kFormChunkSize && Fill()) {
    }
    const qsizetype available = buffer_.size() - begin_;
    if (available <= 0)
        return false;
    const qsizetype c = std::min<qsizetype>(available, kFormChunkSize);
    const char* data = buffer_.constData() + begin_;
    lineIsoState_ = isoState_;
    const ChunkEnd e = ChunkLineEnd(form_, reinterpret_cast<const uint8_t*>(data), c, &isoState_);
    qsizetype next = qsizetype(e.length) - (e.splitBack ? 1 : 0);
    if (next <= 0)
        next = c;  // a lone CR at the very end is the last line
    // The mark is cut from the front of the first line only. If that chunk is shorter than the
    // mark, the view is empty, but all its bytes still count as consumed.
    const qsizetype mark = std::min<qsizetype>(markAhead_, next);
    markAhead_ = 0;
    *line = QByteArrayView(data + mark, next - mark);
    consumed_ += next;
    begin_ += next;
    ++line_;
    return true;
}

FileLines::~FileLines()
{
    Close();
}

qint64 FileLines::Read(char* to, qint64 bytes)
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0) {
        for (;;) {
            const ssize_t got = ::read(fd_, to, size_t(bytes));
            // A read cut short by a signal is retried; any other failure returns -1 to Fill.
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }
#endif
    return file_->read(to, bytes);
}

// Dropping the consumed bytes moves the data, so callers keep offsets relative to begin_. A read
// error throws DeviceIo. A read of 0 sets eof_, so later calls return false without reading.
bool FileLines::Fill()
{
    if (eof_)
        return false;
    if (begin_ > 0) {
        buffer_.remove(0, begin_);
        begin_ = 0;
    }
    const qsizetype old = buffer_.size();
    buffer_.resize(old + kBlock);
    const qint64 got = Read(buffer_.data() + old, kBlock);
    if (got < 0)
        throw RuntimeError(Err::DeviceIo);
    buffer_.resize(old + got);
    if (got == 0)
        eof_ = true;
    return got > 0;
}

bool FileLines::Next(QByteArrayView* line)
{
    if (chunks_)
        return NextChunkLine(line);
    // searchFrom skips bytes already searched in an earlier pass before a Fill.
    qsizetype searchFrom = begin_;
    for (;;) {
        const char* data = buffer_.constData();
        const qsizetype end = buffer_.size();
        if (!utf16_ && form_.lineEnd != LineEnd::CrLf) {
            // LF or CR alone ends a line.
            const char mark = form_.lineEnd == LineEnd::Lf ? '\n' : '\r';
            const void* at = searchFrom < end ? std::memchr(data + searchFrom, mark, size_t(end - searchFrom)) : nullptr;
            if (at != nullptr) {
                Take(line, static_cast<const char*>(at) - data + 1 - begin_, true);
                return true;
            }
            searchFrom = end;
        } else if (!utf16_) {
            qsizetype at = searchFrom;
            while (at < end) {
                const void* lf = std::memchr(data + at, '\n', size_t(end - at));
                if (lf == nullptr)
                    break;
                const qsizetype p = static_cast<const char*>(lf) - data;
                // A LF ends a CRLF line only when the CR is part of this line (p > begin_).
                if (p > begin_ && data[p - 1] == '\r') {
                    Take(line, p + 1 - begin_, true);
                    return true;
                }
                at = p + 1;
            }
            searchFrom = std::max(begin_, end - 1);  // a CR at the end may pair with the next LF
        } else {
            // Steps two bytes at a time to stay on UTF-16 code units.
            qsizetype p = searchFrom;
            for (; p + 3 < end; p += 2)
                if (data[p] == '\r' && data[p + 1] == 0 && data[p + 2] == '\n' && data[p + 3] == 0) {
                    Take(line, p + 4 - begin_, true);
                    return true;
                }
            searchFrom = p;
        }
        if (end - begin_ >= kMaxLinePiece) {
            // A line this long (a binary file without line ends) is taken in pieces, so that
            // memory stays bounded.
            Take(line, PieceEnd(data + begin_, kMaxLinePiece), false);
            return true;
        }
        // The offset is kept relative to begin_ because Fill moves begin_ to 0.
        const qsizetype kept = searchFrom - begin_;
        if (!Fill()) {
            // At end of file, the bytes left with no terminator form the last line.
            if (begin_ >= buffer_.size())
                return false;
            Take(line, buffer_.size() - begin_, false);
            return true;
        }
        searchFrom = begin_ + kept;
    }
}

// Only CRLF is stripped here: "ab\r\n" gives 2, while "ab\n" gives 3.
qsizetype LineEndStart(QByteArrayView line, bool utf16)
{
    const qsizetype n = line.size();
    if (utf16) {
        if (n >= 4 && line[n - 4] == '\r' && line[n - 3] == 0 && line[n - 2] == '\n' && line[n - 1] == 0)
            return n - 4;
        return n;
    }
    if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n')
        return n - 2;
    return n;
}

qsizetype LineEndStart(QByteArrayView line, const TextForm& form)
{
    if (form.lineEnd == LineEnd::CrLf)
        return LineEndStart(line, form.IsUtf16());
    // For other line ends, the form's own terminator bytes are stripped.
    const QByteArray end = LineTerminator(form);
    return line.endsWith(end) ? line.size() - end.size() : line.size();
}

QString FileLineText(QByteArrayView line, bool utf16, int displayCode)
{
    if (utf16)
        return FromUtf16Le(line);
    if (displayCode == 0)
        return FromSjis(line);
    const qsizetype content = LineEndStart(line, false);
    QString text = FromSjis(ConvertLineContent(displayCode, line.first(content)));
    // content is shorter than the line only when the line ends in CRLF, so the "\r\n" is added
    // back only then.
    if (content < line.size())
        text += QStringLiteral("\r\n");
    return text;
}

}  // namespace kolbran
