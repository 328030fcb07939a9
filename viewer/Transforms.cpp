#include "viewer/Transforms.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/JapaneseCodes.h"
#include "core/OutputFile.h"
#include "core/RuntimeError.h"
#include "core/TextFormCharacters.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kolbran {

namespace {

constexpr qsizetype kReadBlock = 1 << 20;
constexpr qsizetype kWriteBlock = 1 << 20;
constexpr qsizetype kDirectRun = 1 << 16;  // unchanged runs this long skip the output buffer
constexpr qsizetype kChunk = 1 << 18;      // input bytes the byte-level workers take at once
constexpr int64_t kStepBytes = 1 << 16;    // bytes read between two steps
constexpr qsizetype kLongLine = 1 << 20;   // a line this long may be handled in pieces

[[noreturn]] void ThrowDeviceError(const QIODevice& device, int fallback)
{
    if (const auto* file = qobject_cast<const QFileDevice*>(&device))
        ThrowFileError(*file, fallback);
    throw RuntimeError(fallback);
}

[[noreturn]] void ThrowCutShort(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    throw RuntimeError(Err::InputPastEnd, file ? file->fileName() : QString());
}

// The run's input and output. The input comes by positioned reads into a buffer that
// keeps the bytes not yet consumed, so that a line or a piece can be looked at whole; it
// is allocated once and only grows for a line longer than a block. The output goes out
// in large checked writes.
//
// The workers consume the input in three ways: Pass (the bytes are written as they are),
// Skip (dropped) and Write/Reserve (other bytes written instead). Passed bytes are not
// copied one line at a time: a run of them is written when something else follows or
// before the buffer moves, and a long run straight from the input buffer.
class Pipe {
public:
    Pipe(QIODevice& in, int64_t size, int64_t start, QIODevice& out)
        : in_(in), out_(out), size_(size), readPos_(start)
    {
        buf_.resize(size_t(2 * kReadBlock));
        outBuf_.resize(size_t(kWriteBlock));
    }

    const char* Data() const { return buf_.data() + cur_; }
    qsizetype Available() const { return end_ - cur_; }
    int64_t Position() const { return readPos_ - Available(); }

    // Reads the next block behind the bytes kept; false at the end of the source.
    bool ReadMore()
    {
        if (readPos_ >= size_)
            return false;
        FlushPass();
        const qsizetype kept = Available();
        if (cur_ > 0) {
            std::memmove(buf_.data(), buf_.data() + cur_, size_t(kept));
            cur_ = 0;
            end_ = kept;
        }
        const qsizetype want = qsizetype(std::min<int64_t>(kReadBlock, size_ - readPos_));
        if (qsizetype(buf_.size()) < end_ + want)
            buf_.resize(size_t(2 * (end_ + want)));
        if (!in_.seek(readPos_))
            ThrowDeviceError(in_, Err::DeviceIo);
        const qint64 got = in_.read(buf_.data() + end_, want);
        if (got < 0)
            ThrowDeviceError(in_, Err::DeviceIo);
        if (got == 0)  // cut short by another program meanwhile: no partial output
            ThrowCutShort(in_);
        end_ += qsizetype(got);
        readPos_ += got;
        return true;
    }
    // At least `want` bytes kept (fewer only at the end); returns the count available.
    qsizetype Ensure(qsizetype want)
    {
        while (Available() < want && ReadMore()) {
        }
        return Available();
    }

    void Pass(qsizetype n)
    {
        if (pass_ < 0)
            pass_ = cur_;
        cur_ += n;
    }
    // The last `remaining` bytes of the source as they are (fewer if it ends before).
    void PassRest(int64_t remaining)
    {
        while (remaining > 0) {
            const qsizetype got = Ensure(qsizetype(remaining));
            if (got == 0)
                return;
            const qsizetype n = std::min<qsizetype>(got, qsizetype(remaining));
            Pass(n);
            remaining -= n;
        }
    }
    void Skip(qsizetype n)
    {
        if (n == 0)
            return;
        FlushPass();
        cur_ += n;
    }
    void Write(const char* data, qsizetype n)
    {
        FlushPass();
        if (n > kWriteBlock / 2) {
            FlushOut();
            WriteThrough(data, n);
            return;
        }
        std::memcpy(Reserve(n), data, size_t(n));
        outEnd_ += n;
    }
    void Write(QByteArrayView bytes) { Write(bytes.data(), bytes.size()); }
    // Room for `n` bytes in the output buffer; Commit tells how many were written there.
    char* Reserve(qsizetype n)
    {
        FlushPass();
        if (qsizetype(outBuf_.size()) - outEnd_ < n) {
            FlushOut();
            if (qsizetype(outBuf_.size()) < n)
                outBuf_.resize(size_t(n));
        }
        return outBuf_.data() + outEnd_;
    }
    void Commit(const char* end) { outEnd_ = end - outBuf_.data(); }
    void Finish()
    {
        FlushPass();
        FlushOut();
    }

private:
    void FlushPass()
    {
        if (pass_ < 0)
            return;
        const char* from = buf_.data() + pass_;
        const qsizetype n = cur_ - pass_;
        pass_ = -1;
        if (n >= kDirectRun) {
            FlushOut();
            WriteThrough(from, n);
            return;
        }
        if (qsizetype(outBuf_.size()) - outEnd_ < n)
            FlushOut();
        std::memcpy(outBuf_.data() + outEnd_, from, size_t(n));
        outEnd_ += n;
    }
    void FlushOut()
    {
        if (outEnd_ > 0)
            WriteThrough(outBuf_.data(), outEnd_);
        outEnd_ = 0;
    }
    void WriteThrough(const char* data, qsizetype n)
    {
        errno = 0;
        if (out_.write(data, n) != n)
            ThrowDeviceError(out_, Err::DiskFull);
    }

    QIODevice& in_;
    QIODevice& out_;
    int64_t size_;
    int64_t readPos_;
    std::vector<char> buf_;
    qsizetype cur_ = 0;
    qsizetype end_ = 0;
    qsizetype pass_ = -1;  // where the run of passed bytes begins in buf_, or -1
    std::vector<char> outBuf_;
    qsizetype outEnd_ = 0;
};

// Calls the step every kStepBytes of input.
class Stepper {
public:
    Stepper(const TransformStep& step, int64_t total) : step_(step), total_(total) {}
    bool Due(int64_t done) const { return done - last_ >= kStepBytes; }
    bool Step(int64_t done)
    {
        last_ = done;
        return !step_ || step_(done, total_);
    }

private:
    const TransformStep& step_;
    int64_t total_;
    int64_t last_ = 0;
};

const QByteArray kCrLf("\r\n", 2);
const QByteArray kCrLf16("\r\0\n\0", 4);

// A line of the input: its bytes without the line end, and whether it had one. The view
// stays valid until the input reads again; `length` is what the line takes of the input.
// A piece is the start of a line that goes on (or the next part of one): `content` is
// all of it, an even number of bytes, and the line's end is still to come.
struct Line {
    QByteArrayView content;
    bool hasEnd = false;
    qsizetype length = 0;
    bool piece = false;
};

// The next line, or with `pieces` the next piece of a line that has no end within
// kLongLine bytes, so that such a line is not held whole. Lines end at CR LF, or at the
// byte `single` (LF or CR) when it is not 0.
bool NextLine(Pipe& io, bool utf16, bool pieces, Line* line, char single = 0)
{
    qsizetype from = 0;
    for (;;) {
        const char* d = io.Data();
        const qsizetype n = io.Available();
        qsizetype s = from;
        if (single != 0) {
            if (const void* hit = s < n ? std::memchr(d + s, single, size_t(n - s)) : nullptr) {
                const qsizetype p = static_cast<const char*>(hit) - d;
                *line = {QByteArrayView(d, p), true, p + 1, false};
                return true;
            }
            s = n;
        }
        while (s < n) {
            const void* hit = std::memchr(d + s, '\n', size_t(n - s));
            if (!hit) {
                s = n;  // an LF read next still sees the CR before it
                break;
            }
            const qsizetype p = static_cast<const char*>(hit) - d;
            if (!utf16) {
                if (p >= 1 && d[p - 1] == '\r') {
                    *line = {QByteArrayView(d, p - 1), true, p + 1, false};
                    return true;
                }
            } else {
                if (p + 1 >= n) {
                    s = p;  // its second byte is not read yet
                    break;
                }
                if (p >= 2 && (p - 2) % 2 == 0 && d[p - 2] == '\r' && d[p - 1] == '\0' && d[p + 1] == '\0') {
                    *line = {QByteArrayView(d, p - 2), true, p + 2, false};
                    return true;
                }
            }
            s = p + 1;
        }
        from = std::min(s, n);
        if (pieces && n >= kLongLine) {
            // The last bytes stay: a line end may begin in them.
            const qsizetype length = (n - 4) & ~qsizetype(1);
            *line = {QByteArrayView(d, length), false, length, true};
            return true;
        }
        if (!io.ReadMore()) {
            const qsizetype left = io.Available();
            if (left == 0)
                return false;
            *line = {QByteArrayView(io.Data(), left), false, left, false};
            return true;
        }
    }
}

// The length of `line` without its trailing blanks. In a UTF-16 line a blank is 20 00; a
// line ending in a lone byte has none.
qsizetype TrimmedLength(QByteArrayView line, bool utf16)
{
    qsizetype n = line.size();
    if (utf16) {
        if (n % 2 != 0)
            return n;
        while (n >= 2 && line[n - 2] == ' ' && line[n - 1] == '\0')
            n -= 2;
    } else {
        while (n > 0 && line[n - 1] == ' ')
            --n;
    }
    return n;
}

// `count` bytes of blanks (UTF-16: 20 00 pairs).
void WriteBlanks(Pipe& io, int64_t count, bool utf16)
{
    static const QByteArray blanks(1 << 16, ' ');
    static const QByteArray blanks16 = QByteArray("\x20\x00", 2).repeated(1 << 15);
    const QByteArray& pattern = utf16 ? blanks16 : blanks;
    while (count > 0) {
        const qsizetype n = qsizetype(std::min<int64_t>(count, pattern.size()));
        io.Write(pattern.constData(), n);
        count -= n;
    }
}

// The EUC-JP conversion of a line's content: the parts between lone CRs each converted
// from the initial state, the CRs kept. Writes at most content.size() bytes.
char* ConvertEucLineTo(QByteArrayView content, char* w)
{
    const char* d = content.data();
    const qsizetype n = content.size();
    qsizetype s = 0;
    for (;;) {
        const void* cr = std::memchr(d + s, '\r', size_t(n - s));
        const qsizetype k = cr ? static_cast<const char*>(cr) - d : n;
        w = ConvertEucJpTo(content.sliced(s, k - s), w);
        if (k >= n)
            return w;
        *w++ = '\r';
        s = k + 1;
    }
}

// The line end byte of an LF or CR form, 0 for CR LF.
char SingleLineEnd(const TextForm& form)
{
    return form.IsUtf16()                ? 0
           : form.lineEnd == LineEnd::Lf ? '\n'
           : form.lineEnd == LineEnd::Cr ? '\r'
                                         : 0;
}

// A form read in its own encoding and line end rather than as Shift_JIS with CR LF.
bool OwnForm(const TransformOptions& o)
{
    return !o.utf16 && !o.form.IsLiteral();
}

// UTF-8 lines to Shift_JIS, line ends as they are; counts the characters written as "?".
void WriteUtf8AsSjis(Pipe& io, const Line& line, QByteArrayView end, int64_t* lost)
{
    qsizetype unmappable = 0;
    io.Write(ToSjis(FromUtf8Strict(line.content), &unmappable));
    if (lost)
        *lost += unmappable;
    if (line.hasEnd)
        io.Write(end);
    io.Skip(line.length);
}

bool RunLines(const TransformOptions& o, Pipe& io, Stepper& stepper)
{
    const bool own = OwnForm(o);
    const char single = own ? SingleLineEnd(o.form) : 0;
    // A document shown in the code its form was found in keeps its bytes.
    const bool ownCode =
        own && o.code == DisplayCodeForForm(o.form) && o.kind != TransformKind::SaveCode;
    const bool fromUtf8 = own && o.form.IsUtf8() && o.kind == TransformKind::SaveCode &&
                          o.code == DisplayCode::Standard;
    const bool convert = !o.utf16 && o.code != DisplayCode::Standard && !ownCode;
    const QByteArray end = o.utf16 ? kCrLf16 : own ? LineTerminator(o.form) : kCrLf;
    struct Key {
        QByteArray bytes;
        int count;
        QString text;  // ISO-2022-JP: matched on the decoded line
    };
    const bool isoText = own && !convert && o.form.encoding == TextEncoding::Iso2022Jp;
    std::vector<Key> keys;
    for (const DeleteRule& r : o.rules) {
        if (o.utf16 || convert || !own) {
            keys.push_back({o.utf16 ? ToUtf16Le(r.key) : ToSjis(r.key), r.count, {}});
            continue;
        }
        // A key with a character the encoding lacks matches no line of it.
        const QByteArray bytes = EncodeText(o.form, r.key);
        if (DecodeText(o.form, bytes).count(u'?') != r.key.count(u'?'))
            continue;
        keys.push_back({bytes, r.count, r.key});
    }
    auto matching = [&keys, &o, isoText](QByteArrayView line) -> const Key* {
        for (const Key& k : keys) {
            if (isoText && k.bytes.size() != k.text.size()) {
                if (DecodeText(o.form,
                               line.first(std::min<qsizetype>(line.size(), 8 * k.text.size() + 8)))
                        .startsWith(k.text))
                    return &k;
            } else if (line.startsWith(k.bytes)) {
                return &k;
            }
        }
        return nullptr;
    };

    int skip = 0;
    Line line;
    QByteArray converted;
    bool continuing = false;  // the line goes on from a piece already handled
    bool dropping = false;    // (delete lines) that line is being dropped
    int64_t heldBlanks = 0;   // (right-trim) its blank bytes not yet known to be trailing
    while (NextLine(io, o.utf16, !convert && !fromUtf8, &line, single)) {
        const qsizetype endLength = line.length - line.content.size();
        if (fromUtf8) {
            WriteUtf8AsSjis(io, line, end, o.lostCharacters);
        } else if (!convert) {
            // The line's own bytes: passed, or dropped, or passed without its blanks.
            switch (o.kind) {
            case TransformKind::DeleteLines:
                if (!continuing) {
                    dropping = skip > 0;
                    if (dropping) {
                        --skip;
                    } else if (const Key* k = matching(line.content)) {
                        skip = k->count - 1;
                        dropping = true;
                    }
                }
                if (dropping)
                    io.Skip(line.length);
                else
                    io.Pass(line.length);
                break;
            case TransformKind::RightTrim: {
                const qsizetype kept = TrimmedLength(line.content, o.utf16);
                if (kept > 0 && heldBlanks > 0) {
                    WriteBlanks(io, heldBlanks, o.utf16);  // they were not the line's last bytes
                    heldBlanks = 0;
                }
                io.Pass(kept);
                io.Skip(line.content.size() - kept);
                if (line.piece) {
                    heldBlanks += line.content.size() - kept;
                } else {
                    heldBlanks = 0;
                    io.Pass(endLength);
                }
                break;
            }
            default:
                io.Pass(line.length);
                break;
            }
            continuing = line.piece;
        } else if (o.kind == TransformKind::DeleteLines && skip > 0) {
            --skip;
            io.Skip(line.length);
        } else if (o.kind == TransformKind::SaveCode && o.code == DisplayCode::EucJp) {
            // Straight into the output.
            char* w = io.Reserve(line.content.size() + end.size());
            w = ConvertEucLineTo(line.content, w);
            if (line.hasEnd) {
                std::memcpy(w, end.constData(), size_t(end.size()));
                w += end.size();
            }
            io.Commit(w);
            io.Skip(line.length);
        } else {
            // The line as the viewer shows it under the display code, in Shift_JIS.
            if (o.code == DisplayCode::EucJp) {
                converted.resize(line.content.size());
                converted.truncate(ConvertEucLineTo(line.content, converted.data()) - converted.constData());
            } else {
                converted = ConvertLineContent(o.code, line.content);
            }
            QByteArrayView text = converted;
            bool write = true;
            if (o.kind == TransformKind::DeleteLines) {
                if (const Key* k = matching(text)) {
                    skip = k->count - 1;
                    write = false;
                }
            } else if (o.kind == TransformKind::RightTrim ||
                       (o.kind == TransformKind::SaveCode && o.code == DisplayCode::Ebcdik)) {
                text = text.first(TrimmedLength(text, false));
            }
            if (write) {
                io.Write(text);
                if (line.hasEnd)
                    io.Write(end);
            }
            io.Skip(line.length);
        }
        if (stepper.Due(io.Position()) && !stepper.Step(io.Position()))
            return false;
    }
    return true;
}

// LF to CR LF, CR LF to LF, or no line ends: each chunk of the input through a loop that
// copies the runs between line-end bytes.
bool RunLineEnds(const TransformOptions& o, Pipe& io, Stepper& stepper)
{
    bool heldCr = false;
    bool afterCr = false;  // the byte before the chunk is a CR
    while (io.Available() > 0 || io.ReadMore()) {
        const qsizetype n = std::min(io.Available(), kChunk);
        const char* s = io.Data();
        const char* const e = s + n;
        char* w = io.Reserve(2 * n + 1);
        auto copy = [&w](const char* from, const char* to) {
            std::memcpy(w, from, size_t(to - from));
            w += to - from;
        };
        switch (o.kind) {
        case TransformKind::ToCrLf: {
            // An LF that already follows a CR stays as it is: a CR LF file is not changed.
            const char* const start = s;
            while (s < e) {
                const char* lf = static_cast<const char*>(std::memchr(s, '\n', size_t(e - s)));
                if (!lf) {
                    copy(s, e);
                    break;
                }
                copy(s, lf);
                if (!(lf > start ? lf[-1] == '\r' : afterCr))
                    *w++ = '\r';
                *w++ = '\n';
                s = lf + 1;
            }
            afterCr = e[-1] == '\r';
            break;
        }
        case TransformKind::ToLf:
            // A CR is held back: before an LF it is dropped (only CR LF becomes LF), before
            // anything else written, another CR being held in its place.
            while (s < e) {
                if (heldCr) {
                    const char c = *s++;
                    *w++ = c == '\n' ? '\n' : '\r';
                    heldCr = c == '\r';
                    if (c != '\n' && c != '\r')
                        *w++ = c;
                    continue;
                }
                const char* cr = static_cast<const char*>(std::memchr(s, '\r', size_t(e - s)));
                if (!cr) {
                    copy(s, e);
                    break;
                }
                copy(s, cr);
                heldCr = true;
                s = cr + 1;
            }
            break;
        default: {  // RemoveLineEnds
            const char* lf = nullptr;
            const char* cr = nullptr;
            while (s < e) {
                if (!lf || lf < s)
                    lf = static_cast<const char*>(std::memchr(s, '\n', size_t(e - s)));
                if (!lf)
                    lf = e;
                if (!cr || cr < s)
                    cr = static_cast<const char*>(std::memchr(s, '\r', size_t(lf - s)));
                if (!cr)
                    cr = lf;
                const char* stop = std::min(cr, lf);
                copy(s, stop);
                if (stop == e)
                    break;
                s = stop + 1;
            }
            break;
        }
        }
        io.Commit(w);
        io.Skip(n);
        if (!stepper.Step(io.Position()))
            return false;
    }
    if (heldCr)
        io.Write("\r", 1);  // a file ending in CR keeps it
    return true;
}

// The longest run of whole Shift_JIS characters from the start within `width` bytes.
qsizetype WrapPiece(const char* d, qsizetype length, int width)
{
    qsizetype i = 0;
    while (i < length) {
        const qsizetype w = IsSjisLeadByte(uint8_t(d[i])) && i + 1 < length ? 2 : 1;
        if (i + w > width)
            break;
        i += w;
    }
    return i;
}

// Word wrap of a UTF-8, EUC-JP or LF / CR document: the same walk, with the form's line
// end found and written, and pieces cut on the encoding's character boundaries.
bool RunWordWrapInForm(const TransformOptions& o, Pipe& io, int64_t size, Stepper& stepper)
{
    const int width = std::clamp(o.wrapWidth, 2, 256);
    const char single = SingleLineEnd(o.form);
    const QByteArray end = LineTerminator(o.form);
    const qsizetype t = end.size();
    int64_t remaining = size;
    while (remaining > width) {
        const qsizetype m = qsizetype(std::min<int64_t>(512, remaining));
        const qsizetype look = std::min<qsizetype>(m, width + t);
        if (io.Ensure(look) < look)
            throw RuntimeError(Err::InputPastEnd);
        const auto* d = reinterpret_cast<const uint8_t*>(io.Data());
        qsizetype segment = -1;
        if (single != 0) {
            if (const void* at = std::memchr(d, single, size_t(look)))
                segment = static_cast<const uint8_t*>(at) - d;
        } else {
            segment = qsizetype(FindLineEnd(o.form, d, look));
        }
        if (segment >= 0 && segment <= width) {
            io.Pass(segment + t);  // the line and its line end as they are
            remaining -= segment + t;
        } else {
            qsizetype piece =
                qsizetype(WholeCharactersLength(o.form, d, std::min<qsizetype>(width, look)));
            // A character longer than the width (a 3- or 4-byte sequence at width 2) is
            // written whole rather than cut.
            for (qsizetype k = width + 1; piece == 0 && k <= look; ++k)
                piece = qsizetype(WholeCharactersLength(o.form, d, k));
            if (piece == 0)
                piece = look;
            io.Pass(piece);
            io.Write(end);
            remaining -= piece;
        }
        if (stepper.Due(size - remaining) && !stepper.Step(size - remaining))
            return false;
    }
    io.PassRest(remaining);
    return true;
}

bool RunWordWrap(const TransformOptions& o, Pipe& io, int64_t size, Stepper& stepper)
{
    if (OwnForm(o) && o.form.encoding != TextEncoding::Iso2022Jp)
        return RunWordWrapInForm(o, io, size, stepper);
    const int width = std::clamp(o.wrapWidth, 2, 256);
    int64_t remaining = size;
    while (remaining > width) {
        // A CR LF matters only where it ends a segment that fits: within width + 2 bytes.
        const qsizetype m = qsizetype(std::min<int64_t>(512, remaining));
        const qsizetype look = std::min<qsizetype>(m, width + 2);
        if (io.Ensure(look) < look)
            throw RuntimeError(Err::InputPastEnd);
        const char* d = io.Data();
        qsizetype segment = -1;
        for (const char* p = d; p < d + look - 1; ++p) {
            p = static_cast<const char*>(std::memchr(p, '\r', size_t(d + look - 1 - p)));
            if (!p)
                break;
            if (p[1] == '\n') {
                segment = p - d;
                break;
            }
        }
        if (segment >= 0 && segment <= width) {
            io.Pass(segment + 2);  // the line and its CR LF as they are
            remaining -= segment + 2;
        } else {
            const qsizetype piece = WrapPiece(d, look, width);
            io.Pass(piece);
            io.Write(kCrLf);
            remaining -= piece;
        }
        if (stepper.Due(size - remaining) && !stepper.Step(size - remaining))
            return false;
    }
    io.PassRest(remaining);
    return true;
}

bool IsLineKind(TransformKind kind)
{
    return kind == TransformKind::DeleteLines || kind == TransformKind::RightTrim ||
           kind == TransformKind::SaveCode;
}

}  // namespace

QList<DeleteRule> UsableRules(const QList<DeleteRule>& stored)
{
    QList<DeleteRule> rules;
    for (DeleteRule r : stored) {
        qsizetype n = r.key.size();
        while (n > 0 && r.key[n - 1] == u' ')
            --n;
        r.key.truncate(n);
        if (r.key.isEmpty())
            continue;
        r.count = int16_t(std::clamp<int>(r.count, 1, 20));
        rules.append(r);
    }
    return rules;
}

QByteArray ConvertLineContent(int code, QByteArrayView content)
{
    switch (code) {
    case DisplayCode::EucJp: {
        QByteArray out(content.size(), Qt::Uninitialized);
        out.truncate(ConvertEucLineTo(content, out.data()) - out.constData());
        return out;
    }
    case DisplayCode::Iso2022Jp: {
        if (!content.contains('\r') && !content.contains('\n'))
            return ConvertIso2022Jp(content);
        // The converter stops at a line end: give it the parts between lone CRs and LFs
        // and keep those bytes as they are.
        QByteArray out;
        out.reserve(content.size());
        qsizetype s = 0;
        for (;;) {
            qsizetype k = s;
            while (k < content.size() && content[k] != '\r' && content[k] != '\n')
                ++k;
            out += ConvertIso2022Jp(content.sliced(s, k - s));
            if (k >= content.size())
                break;
            out += content[k];
            s = k + 1;
        }
        return out;
    }
    case DisplayCode::Ebcdik:
        return ConvertEbcdik(content);
    case DisplayCode::Corrected: {
        // The line's own CR LF is checked with it: after a lead byte the CR becomes the "?"
        // trail, and the line still ends with CR LF.
        QByteArray withEnd = content.toByteArray() + kCrLf;
        QByteArray out = CorrectSjis(withEnd);
        out.chop(out.endsWith(kCrLf) ? 2 : 1);
        return out;
    }
    default:
        return content.toByteArray();
    }
}

bool RunTransform(const TransformOptions& options, QIODevice& in, int64_t size, QIODevice& out,
                  const TransformStep& step)
{
    const bool lines = IsLineKind(options.kind);
    const bool bom = lines && options.utf16 && size >= 2;
    // A UTF-8 byte-order mark stays ahead of the first line (a Shift_JIS copy has none).
    int64_t mark = 0;
    if (OwnForm(options) && options.form.bom && size >= 3 &&
        (lines || options.kind == TransformKind::WordWrap)) {
        char head[3] = {};
        if (!in.seek(0) || in.read(head, 3) != 3)
            ThrowDeviceError(in, Err::DeviceIo);
        if (QByteArrayView(head, 3) == QByteArrayView("\xEF\xBB\xBF", 3))
            mark = 3;
    }
    Pipe io(in, size, bom ? 2 : mark, out);
    Stepper stepper(step, size);
    if (bom)
        io.Write("\xFF\xFE", 2);
    if (mark > 0 && options.kind != TransformKind::SaveCode)
        io.Write("\xEF\xBB\xBF", 3);
    bool done;
    if (lines)
        done = RunLines(options, io, stepper);
    else if (options.kind == TransformKind::WordWrap)
        done = RunWordWrap(options, io, size - mark, stepper);
    else
        done = RunLineEnds(options, io, stepper);
    if (!done)
        return false;
    io.Finish();
    return stepper.Step(size);
}

bool LineEndsChangeNothing(TransformKind kind, QIODevice& in, int64_t size)
{
    std::vector<char> block(static_cast<size_t>(kReadBlock));
    bool afterCr = false;  // the byte before the block is a CR
    for (int64_t pos = 0; pos < size;) {
        if (!in.seek(pos))
            ThrowDeviceError(in, Err::DeviceIo);
        const qint64 got = in.read(block.data(), std::min<int64_t>(kReadBlock, size - pos));
        if (got < 0)
            ThrowDeviceError(in, Err::DeviceIo);
        if (got == 0)
            break;
        const char* const s = block.data();
        const char* const e = s + got;
        switch (kind) {
        case TransformKind::ToCrLf:
            // Every LF follows a CR.
            for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(e - p)))); ++p)
                if (!(p > s ? p[-1] == '\r' : afterCr))
                    return false;
            break;
        case TransformKind::ToLf:
            // No CR is followed by an LF.
            if (afterCr && s[0] == '\n')
                return false;
            for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\r', size_t(e - p)))); ++p)
                if (p + 1 < e && p[1] == '\n')
                    return false;
            break;
        case TransformKind::RemoveLineEnds:
            if (std::memchr(s, '\n', size_t(got)) || std::memchr(s, '\r', size_t(got)))
                return false;
            break;
        default:
            return false;
        }
        afterCr = e[-1] == '\r';
        pos += got;
    }
    return true;
}

namespace {

// A temporary file whose data starts on its way to the disk every 8 MiB written.
class WriteBackFile : public QTemporaryFile {
public:
    static constexpr qint64 kStep = 8 << 20;

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 n = QTemporaryFile::writeData(data, length);
        if (n > 0) {
            written_ += n;
            if (written_ - started_ >= kStep) {
                StartWriteBack(handle(), started_, written_ - started_);
                started_ = written_;
            }
        }
        return n;
    }

private:
    qint64 written_ = 0;
    qint64 started_ = 0;
};

}  // namespace

struct TempOutput::Impl {
    WriteBackFile file;
    bool committed = false;
};

TempOutput::TempOutput(const QString& target, const QString& prefix) : impl_(new Impl)
{
    // Beside the file a rewrite replaces: a link's target, not the link.
    const QString folder = QFileInfo(FromNativeSeparators(RewriteTarget(target))).absolutePath();
    RemoveStaleTemporaries(folder);
    impl_->file.setFileTemplate(folder + u'/' + TemporaryNamePrefix(prefix) +
                                QStringLiteral("XXXXXX"));
    errno = 0;
    if (!impl_->file.open()) {
        const int saved = errno;
        delete impl_;
        // The file the user named, not the temporary name.
        throw RuntimeError(saved ? ErrorFromErrno(saved) : Err::PathFileAccess, target);
    }
}

TempOutput::~TempOutput()
{
    if (!impl_->committed)
        impl_->file.remove();
    delete impl_;
}

QIODevice& TempOutput::Device()
{
    return impl_->file;
}

QFile& TempOutput::File()
{
    return impl_->file;
}

QString TempOutput::Path() const
{
    return impl_->file.fileName();
}

QString TempOutput::Commit(CommitSync sync)
{
    QTemporaryFile& f = impl_->file;
    errno = 0;
    if (!f.flush())
        ThrowFileError(f, Err::DiskFull);
    if (sync == CommitSync::Now) {
        errno = 0;
        if (!SyncFileData(f.handle()))
            throw RuntimeError(errno ? ErrorFromErrno(errno) : Err::DeviceIo, f.fileName());
    } else if (sync == CommitSync::Later) {
        StartWriteBack(f.handle(), 0, 0);
    }
    const QString path = f.fileName();
    f.setAutoRemove(false);
    f.close();
    if (f.error() != QFileDevice::NoError) {
        f.setAutoRemove(true);
        ThrowFileError(f, Err::DiskFull);
    }
    impl_->committed = true;
    return path;
}

TransformOptions DocumentTransformOptions(const AppState& state, TransformKind kind)
{
    TransformOptions o;
    o.kind = kind;
    o.code = state.doc.IsUtf16 ? 0 : state.doc.DisplayCode;
    o.utf16 = state.doc.IsUtf16;
    o.form = state.doc.Form;
    o.wrapWidth = state.settings.WrapWidth >= 2 && state.settings.WrapWidth <= 256 ? state.settings.WrapWidth : 80;
    if (kind == TransformKind::DeleteLines && state.settings.DeleteRuleCount > 0)
        o.rules = UsableRules(ReadDeleteRules(state.settings.SettingsPath, state.settings.DeleteRuleCount));
    return o;
}

bool RewriteDocument(AppState& state, const TransformOptions& options, const TransformStep& step,
                     bool* unchanged)
{
    QFile* in = state.doc.File.get();
    if (!in || !in->isOpen())
        throw RuntimeError(Err::BadFileNameOrNumber, state.doc.DocumentName);
    QString path;
    {
        TempOutput temp(state.doc.DocumentName);
        if (!RunTransform(options, *in, in->size(), temp.Device(), step))
            return false;
        path = temp.Commit(CommitSync::Now);
    }
    const ReplaceOutcome outcome = ReplaceWithBackup(state, path);
    if (unchanged != nullptr)
        *unchanged = outcome.unchanged;
    return true;
}

bool TransformFileTo(const QString& source, const QString& output, const TransformOptions& options,
                     const TransformStep& step)
{
    const std::unique_ptr<QFile> in = OpenFile(source, QIODevice::ReadOnly, FileShare::Shared);
    switch (OutputTargetOf(output)) {
    case OutputTarget::Refused: throw RuntimeError(Err::PathFileAccess, output);
    case OutputTarget::Stream: {
        // A device or FIFO takes the bytes as they come (-o /dev/stdout).
        OutputFile direct(output);
        if (!direct.open(QIODevice::WriteOnly))
            ThrowFileError(direct, Err::PathFileAccess);
        if (!RunTransform(options, *in, in->size(), direct, step))
            return false;
        if (!direct.commit())
            ThrowFileError(direct, Err::DiskFull);
        return true;
    }
    case OutputTarget::Replace: break;
    }
    QString path;
    {
        TempOutput temp(output);
        if (!RunTransform(options, *in, in->size(), temp.Device(), step))
            return false;
        path = temp.Commit();
    }
    QFile::setPermissions(path, QFile::permissions(FromNativeSeparators(source)) | QFile::WriteOwner);
    errno = 0;
    if (!RenameReplacing(path, FromNativeSeparators(RewriteTarget(output)))) {
        const int saved = errno;
        QFile::remove(path);
        throw RuntimeError(saved ? ErrorFromErrno(saved) : Err::PathFileAccess, output);
    }
    return true;
}

bool FileIsUtf16(const QString& path)
{
    // Only a regular file is looked into: opening a FIFO would wait for a writer.
    if (!QFileInfo(FromNativeSeparators(path)).isFile())
        return false;
    QFile f(FromNativeSeparators(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(2);
    return head.size() == 2 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE;
}

}  // namespace kolbran
