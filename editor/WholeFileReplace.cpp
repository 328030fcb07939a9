#include "editor/WholeFileReplace.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/EventLoop.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/OutputFile.h"
#include "core/RuntimeError.h"
#include "viewer/ChunkLineEnd.h"
#include "viewer/LineLoader.h"
#include "viewer/SearchScanner.h"
#include "viewer/Transforms.h"

#include <QByteArrayMatcher>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace kolbran {

qsizetype ChiKan(QString& text, const QString& from, const QString& to, qsizetype pos,
                 int compareMode)
{
    if (from.isEmpty() || pos < 0 || pos > text.size())
        return -1;
    const qsizetype at =
        text.indexOf(from, pos, compareMode == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (at < 0)
        return -1;
    text.replace(at, from.size(), to);
    return at;
}

namespace {

constexpr int64_t kReadBlock = 1 << 20;

// The document's lines as the index cuts them, read in large blocks from the start.
class LineWalker {
public:
    explicit LineWalker(const AppState& state)
        : state_(state), end_(FileOffset(state.doc.File->size()) + 1), utf16_(state.doc.IsUtf16)
    {
    }

    // The next line's bytes (a view into the block, valid until the next call); false at
    // the end of the file.
    bool Next(QByteArrayView* line, FileOffset* start)
    {
        if (s_ >= end_)
            return false;
        const int64_t c = std::min<int64_t>(kChunkSize, end_ - s_);
        if (s_ < blockStart_ || s_ + c > blockStart_ + int64_t(block_.size()))
            Fill(s_);
        const auto* p = reinterpret_cast<const uint8_t*>(block_.constData() + (s_ - blockStart_));
        const ChunkEnd e = ChunkLineEnd(p, c, utf16_);
        FileOffset next = s_ + e.length;
        if (e.splitBack)
            next -= 1;
        // A UTF-16 document's first line starts after its byte-order mark.
        const FileOffset lineStart = first_ && utf16_ ? std::min<FileOffset>(3, next) : s_;
        first_ = false;
        *start = lineStart;
        *line = QByteArrayView(block_).sliced(qsizetype(lineStart - blockStart_),
                                              qsizetype(next - lineStart));
        s_ = next;
        return true;
    }
    FileOffset Position() const { return s_; }

private:
    void Fill(FileOffset from)
    {
        // Keep the bytes of the chunk in progress: the block starts at the current line.
        const int64_t want = std::min<int64_t>(std::max<int64_t>(kReadBlock, kChunkSize), end_ - from);
        block_.resize(qsizetype(want));
        const int64_t got = ReadDocumentInto(state_, from, block_.data(), want);
        if (got != want)
            throw RuntimeError(Err::InputPastEnd, state_.doc.DocumentName);
        blockStart_ = from;
    }

    const AppState& state_;
    const FileOffset end_;
    const bool utf16_;
    FileOffset s_ = 1;
    bool first_ = true;
    QByteArray block_;
    FileOffset blockStart_ = 0;
};

// A line read but left for the next chunk.
struct CarriedLine {
    QByteArray bytes;
    qsizetype chars;
};

// The bytes of one Shift_JIS character at `i`: a lead byte and a trail byte, or one byte (the
// same cut as SjisCharCount).
inline qsizetype SjisCharSize(const uint8_t* p, qsizetype i, qsizetype n)
{
    const uint8_t b = p[i];
    if (b >= 0x81 && IsSjisLeadByte(b) && i + 1 < n &&
        ((p[i + 1] >= 0x40 && p[i + 1] <= 0x7E) || (p[i + 1] >= 0x80 && p[i + 1] <= 0xFC)))
        return 2;
    return 1;
}

// Whether byte `j` of a Shift_JIS line starts a character: the lead-range bytes just before
// it pair up from the left, so an odd run of them makes j the trail byte of the last one.
inline bool SjisBoundary(const uint8_t* p, qsizetype j)
{
    qsizetype k = 0;
    while (j - k > 0 && IsSjisLeadByte(p[j - k - 1]))
        ++k;
    if (k % 2 == 0)
        return true;
    return SjisCharSize(p, j - 1, j + 1) == 1;  // a lead byte without a valid trail stands alone
}

// Replaces `from` by `to` in a Shift_JIS line on its bytes: matches start on character
// boundaries only, as in the decoded text, and every other byte stays as it is. At most
// `limit` replacements (all with a negative one). Returns their number; `out` receives the new
// line when there was one.
qsizetype ReplaceSjisBytes(QByteArrayView line, QByteArrayView from, QByteArrayView to, QByteArray& out,
                           qsizetype limit = -1)
{
    const auto* p = reinterpret_cast<const uint8_t*>(line.data());
    qsizetype count = 0;
    qsizetype copied = 0;
    for (qsizetype i = 0; count != limit;) {
        const qsizetype at = line.indexOf(from, i);
        if (at < 0)
            break;
        if (!SjisBoundary(p, at)) {
            i = at + 1;
            continue;
        }
        if (count == 0)
            out.resize(0);
        out.append(line.sliced(copied, at - copied));
        out.append(to);
        i = copied = at + from.size();
        ++count;
    }
    if (count > 0)
        out.append(line.sliced(copied));
    return count;
}

// The new file's bytes, gathered into large writes; a failed write is thrown as the file's error.
class Output {
public:
    Output(QFileDevice& file, const SpliceIo& io) : file_(file), io_(io) { buffer_.reserve(kFlush + (64 << 10)); }
    void Put(QByteArrayView bytes)
    {
        if (bytes.size() >= kFlush) {
            Flush();
            Write(bytes);
            return;
        }
        buffer_.append(bytes);
        if (buffer_.size() >= kFlush)
            Flush();
    }
    void Flush()
    {
        Write(buffer_);
        buffer_.resize(0);
    }

private:
    static constexpr qsizetype kFlush = 1 << 20;
    void Write(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        QFile* file = qobject_cast<QFile*>(&file_);
        const qint64 written = io_.write && file ? io_.write(*file, bytes.data(), bytes.size())
                                                 : file_.write(bytes.data(), bytes.size());
        if (written != bytes.size())
            ThrowFileError(file_, Err::DiskFull);
    }
    QFileDevice& file_;
    const SpliceIo& io_;
    QByteArray buffer_;
};

// The replaced text of document lines from `line` on, in the document's code; a character
// Shift_JIS lacks refuses the whole run.
QByteArray EncodeOrRefuse(AppState& state, const QString& text, bool utf16, int64_t line)
{
    if (utf16)
        return ToUtf16Le(text);
    QByteArray bytes = ToSjis(text);
    if (bytes.count('?') != text.count(u'?')) {
        const qsizetype bad = FirstUnsavableChar(text);
        if (bad >= 0)
            RefuseUnsavableChar(state, text, bad,
                                line + QStringView(text).first(bad).count(QStringLiteral("\r\n")));
    }
    return bytes;
}

// The document line that holds the 1-based byte `offset`: the last line starting at or
// before it.
int64_t LineOfOffset(const AppState& state, FileOffset offset)
{
    int64_t lo = 1, hi = std::max<int64_t>(1, state.doc.LineCount);
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo + 1) / 2;
        if (GetLineStart(state, mid) <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The run in a form other than Shift_JIS or UTF-16 with CR LF: the text's bytes in the
// document's encoding are replaced where they stand, in one pass over the file; an occurrence
// may span lines (no chunks). UTF-8 bytes of a text match only whole characters; Shift_JIS
// matches are kept to character starts. Every byte no occurrence covers is kept.
class FormReplace {
public:
    FormReplace(AppState& state, const TextForm& form, const QString& from, const QString& to,
                const WholeFileReplaceOptions& options, Output& out, WholeFileReplaceResult& result)
        : state_(state), form_(form), from_(from), to_(to), options_(options), out_(out),
          result_(result)
    {
    }

    void Run()
    {
        const OpenDocument& doc = state_.doc;
        const FileOffset end = FileOffset(doc.File->size()) + 1;
        const FileOffset start = std::min<FileOffset>(end, 1 + FirstLineStart(form_));
        // The byte-order mark as it is: never part of a match.
        if (start > 1)
            out_.Put(ReadDocumentBytes(state_, 1, start - 1));
        if (form_.encoding == TextEncoding::Utf8 || form_.encoding == TextEncoding::ShiftJis)
            OnBytes(start, end);
        else
            OnLines(start, end);
    }

private:
    // A replacement: counted, one step of the event loop; false once the run is cancelled.
    bool Step(FileOffset at)
    {
        if (result_.firstChangedLine == 0)
            result_.firstChangedLine = LineOfOffset(state_, at);
        ++result_.replacements;
        lastAt_ = at;
        YieldToEventLoop();
        if (!state_.BusyFlag)
            result_.cancelled = true;
        return !result_.cancelled;
    }

    void RefuseTo(FileOffset at)
    {
        if (form_.encoding == TextEncoding::ShiftJis) {
            if (const qsizetype bad = FirstUnsavableChar(to_); bad >= 0)
                RefuseUnsavableChar(state_, to_, bad, LineOfOffset(state_, at));
        }
    }

    void OnBytes(FileOffset start, FileOffset end)
    {
        const QByteArray fromBytes = EncodeText(form_, from_);
        const QByteArray toBytes = EncodeText(form_, to_);
        // A text the encoding cannot hold has no occurrence (its bytes would stand for "?").
        if (DecodeText(form_, fromBytes) != from_) {
            CopyRest(start, end);
            return;
        }
        const bool sjis = form_.encoding == TextEncoding::ShiftJis;
        const QByteArrayMatcher matcher(fromBytes);
        const qsizetype n = fromBytes.size();
        QByteArray buf;
        FileOffset bufStart = start;  // the file byte of buf[0]
        FileOffset next = start;      // the next byte to read
        qsizetype copied = 0;         // buf[..copied) is written (or replaced)
        qsizetype scan = 0;           // where the search goes on
        while (next < end || copied < buf.size()) {
            const int64_t want = std::min<int64_t>(kReadBlock, end - next);
            if (want > 0) {
                const qsizetype had = buf.size();
                buf.resize(had + qsizetype(want));
                if (ReadDocumentInto(state_, next, buf.data() + had, want) != want)
                    throw RuntimeError(Err::InputPastEnd, state_.doc.DocumentName);
                next += want;
            }
            const bool last = next >= end;
            if (options_.onChunk)
                options_.onChunk(LineOfOffset(state_, bufStart + copied),
                                 LineOfOffset(state_, next - 1));
            // Matches start before `limit`; past it they may run into the next block.
            const qsizetype limit = last ? buf.size() : std::max<qsizetype>(0, buf.size() - n + 1);
            const auto* p = reinterpret_cast<const uint8_t*>(buf.constData());
            for (;;) {
                const qsizetype at = matcher.indexIn(buf, scan);
                if (at < 0 || at >= limit)
                    break;
                if (sjis && !SjisBoundary(p, at)) {
                    scan = at + 1;
                    continue;
                }
                if (result_.replacements == 0)
                    RefuseTo(bufStart + at);
                out_.Put(QByteArrayView(buf).sliced(copied, at - copied));
                out_.Put(toBytes);
                copied = scan = at + n;
                if (!Step(bufStart + at))
                    break;
            }
            if (result_.cancelled || last) {
                out_.Put(QByteArrayView(buf).sliced(copied));
                CopyRest(next, end);
                break;
            }
            // Keep the bytes a match may still start in, and for Shift_JIS the lead-range
            // bytes before them that tell where a character starts.
            qsizetype keep = std::max(copied, limit);
            out_.Put(QByteArrayView(buf).sliced(copied, keep - copied));
            qsizetype context = keep;
            while (sjis && context > 0 && keep - context < kChunkSize &&
                   IsSjisLeadByte(p[context - 1]))
                --context;
            buf.remove(0, context);
            bufStart += context;
            copied = keep - context;
            scan = std::max(scan, keep) - context;
            YieldToEventLoop();
            if (!state_.BusyFlag) {
                result_.cancelled = true;
                out_.Put(QByteArrayView(buf).sliced(copied));
                CopyRest(next, end);
                break;
            }
        }
        result_.lineReached = result_.replacements > 0 ? LineOfOffset(state_, lastAt_) : 0;
    }

    // EUC-JP and ISO-2022-JP: each line decoded, replaced on its text and, when an occurrence
    // changed it, encoded again. A changed line whose bytes do not come back from its text
    // (bytes that are no character of the code) is refused.
    void OnLines(FileOffset start, FileOffset end)
    {
        const bool iso = form_.encoding == TextEncoding::Iso2022Jp;
        // In EUC-JP every byte of a multi-byte character is 80 or above: a text's bytes missing
        // from a line rule out an occurrence.
        const QByteArray fromBytes = iso ? QByteArray() : EncodeText(form_, from_);
        const QByteArray toBytes = EncodeText(form_, to_);
        if (!iso && DecodeText(form_, fromBytes) != from_) {
            CopyRest(start, end);
            return;
        }
        const QByteArrayMatcher matcher(fromBytes);
        QByteArray block;
        FileOffset blockStart = start;
        FileOffset s = start;
        int64_t line = 0;
        uint8_t cutState = 0;
        uint8_t lineState = 0;
        while (s < end && !result_.cancelled) {
            const int64_t c = std::min<int64_t>(kChunkSize, end - s);
            if (s + c > blockStart + block.size()) {
                const int64_t want =
                    std::min<int64_t>(std::max<int64_t>(kReadBlock, kChunkSize), end - s);
                block.resize(qsizetype(want));
                if (ReadDocumentInto(state_, s, block.data(), want) != want)
                    throw RuntimeError(Err::InputPastEnd, state_.doc.DocumentName);
                blockStart = s;
                if (options_.onChunk)
                    options_.onChunk(line + 1, LineOfOffset(state_, s + want - 1));
            }
            const auto* p = reinterpret_cast<const uint8_t*>(block.constData() + (s - blockStart));
            const ChunkEnd e = ChunkLineEnd(form_, p, c, &cutState);
            const QByteArrayView bytes(p, qsizetype(e.length));
            ++line;
            const uint8_t state = lineState;
            lineState = iso ? Iso2022StateAfter(bytes, state) : 0;
            if (!iso && matcher.indexIn(bytes.data(), bytes.size()) < 0) {
                out_.Put(bytes);
                s += e.length;
                continue;
            }
            const QString old = DecodeText(form_, bytes, state);
            QString text = old;
            int64_t found = 0;
            for (qsizetype at = 0; !result_.cancelled && (at = ChiKan(text, from_, to_, at)) >= 0;
                 at += to_.size()) {
                if (result_.replacements == 0)
                    RefuseUnencodable(to_, toBytes, line);
                ++found;
                Step(s);
            }
            if (found == 0) {
                out_.Put(bytes);
            } else {
                if (EncodeText(form_, old) != bytes) {
                    state_.prompter.Message(QString::number(line) + QStringLiteral(u"行目には ") +
                                                CodeName() +
                                                QStringLiteral(u" として読めないバイトがあり、置換"
                                                               u"するとそのバイトを残せません。") +
                                                state_.settings.LineBreak +
                                                QStringLiteral(u"ファイルは更新しませんでした。"),
                                            MsgIcon::Warning);
                    throw RuntimeError(0);
                }
                out_.Put(EncodeText(form_, text));
                result_.lineReached = line;
            }
            s += e.length;
        }
        CopyRest(s, end);
    }

    void RefuseUnencodable(const QString& text, const QByteArray& bytes, int64_t line)
    {
        if (bytes.count('?') == text.count(u'?'))
            return;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QStringView c = QStringView(text).sliced(i, width);
            if (c != QStringView(u"?") && EncodeText(form_, c) == "?") {
                state_.prompter.Message(
                    QStringLiteral(u"「") + c.toString() + QStringLiteral(u"」（") +
                        QString::number(line) + QStringLiteral(u"行目）は ") + CodeName() +
                        QStringLiteral(u" にない文字です。") + state_.settings.LineBreak +
                        QStringLiteral(u"ファイルは更新しませんでした。"),
                    MsgIcon::Warning);
                throw RuntimeError(0);
            }
            i += width - 1;
        }
    }

    // The encoding's name alone: "UTF-8", not "UTF-8 (BOM)".
    QString CodeName() const
    {
        TextForm code = form_;
        code.bom = false;
        return EncodingName(code);
    }

    void CopyRest(FileOffset from, FileOffset end)
    {
        QByteArray block;
        while (from < end) {
            const int64_t want = std::min<int64_t>(kReadBlock, end - from);
            block.resize(qsizetype(want));
            if (ReadDocumentInto(state_, from, block.data(), want) != want)
                throw RuntimeError(Err::InputPastEnd, state_.doc.DocumentName);
            out_.Put(block);
            from += want;
        }
    }

    AppState& state_;
    const TextForm form_;
    const QString from_;
    const QString to_;
    const WholeFileReplaceOptions& options_;
    Output& out_;
    WholeFileReplaceResult& result_;
    FileOffset lastAt_ = 0;
};
}  // namespace

WholeFileReplaceResult ChiKanAll(AppState& state, const QString& fromText, const QString& to,
                                 const WholeFileReplaceOptions& options)
{
    WholeFileReplaceResult result;
    OpenDocument& doc = state.doc;
    if (fromText.isEmpty())
        return result;
    // Shift_JIS lines decode 81 60 to the full-width twin of the 〜 a user types.
    const QString from = doc.IsUtf16 ? fromText : FoldToSjisTwins(fromText);
    if (doc.DocumentName.isEmpty() || !doc.HasFile())
        throw RuntimeError(Err::BadFileNameOrNumber);
    CheckDocumentUnchanged(state);
    const bool inPlace = options.output.isEmpty();
    if (inPlace && RefuseProtected(state, true) == 1)
        throw RuntimeError(0);
    const bool utf16 = doc.IsUtf16;
    // A replacement Shift_JIS cannot hold refuses the run at its first occurrence, naming
    // the document's line there (nothing is written).
    const qsizetype badInTo = utf16 || !doc.Form.IsLiteral() ? -1 : FirstUnsavableChar(to);
    const auto refuseAt = [&](int64_t line) {
        if (badInTo >= 0)
            RefuseUnsavableChar(state, to, badInTo, line);
    };

    // In place: beside the document, put there by ReplaceWithBackup; otherwise the output's
    // own temporary file, which takes its name only when complete.
    std::optional<TempOutput> temp;
    std::unique_ptr<OutputFile> save;
    if (inPlace) {
        temp.emplace(doc.DocumentName, QStringLiteral(".kolbran-replace-"));
    } else {
        save = std::make_unique<OutputFile>(FromNativeSeparators(options.output));
        if (!save->open(QIODevice::WriteOnly))
            ThrowFileError(*save, Err::PathFileAccess);
    }
    Output out(inPlace ? static_cast<QFileDevice&>(temp->File()) : *save, options.io);

    state.BusyFlag = true;
    struct BusyEnd {
        AppState& s;
        ~BusyEnd() { s.BusyFlag = false; }
    } busyEnd{state};

    const auto finish = [&]() -> WholeFileReplaceResult {
        if (inPlace && result.replacements == 0)
            return result;  // nothing to write: the temporary file goes with `temp`
        out.Flush();
        if (inPlace) {
            // On the disk before it takes the document's name.
            const QString written = temp->Commit(CommitSync::Now);
            try {
                result.unchanged = ReplaceWithBackup(state, written, options.io.ops).unchanged;
            } catch (const RuntimeError&) {
                try {
                    doc.File =
                        OpenFile(doc.DocumentName, int(QIODevice::ReadOnly | QIODevice::Unbuffered),
                                 FileShare::Shared);
                } catch (const RuntimeError&) {
                }
                throw;
            }
        } else {
            if (!save->commit())
                ThrowFileError(*save, Err::DiskFull);
        }
        result.written = true;
        return result;
    };

    if (!doc.Form.IsLiteral()) {
        FormReplace(state, ReadingForm(doc), doc.Form.IsUtf8() ? fromText : from, to, options, out,
                    result)
            .Run();
        return finish();
    }

    LineWalker walker(state);
    if (utf16)
        out.Put(ReadDocumentBytes(state, 1, std::min<int64_t>(2, doc.File->size())));

    const SearchMatcher matcher(from, 0, utf16);
    // A Shift_JIS text whose bytes stand for it exactly is replaced on the bytes of the lines,
    // without decoding and encoding them.
    const QByteArray fromBytes = utf16 ? QByteArray() : ToSjis(from);
    const bool onBytes = !utf16 && FromSjis(fromBytes) == from;
    const QByteArray toBytes = onBytes ? ToSjis(to) : QByteArray();
    QByteArray replacedBytes;
    const bool withinLines = !from.contains(u'\r') && !from.contains(u'\n');
    QByteArray chunkBytes;
    std::vector<qsizetype> byteStarts;  // each line's first byte in chunkBytes, then its end
    std::vector<qsizetype> starts;      // each line's first character in the chunk text
    std::optional<CarriedLine> carried;
    int64_t first = 1;
    for (;;) {
        // The chunk: up to 1,000 lines, fewer than 65,536 characters, at least one line.
        chunkBytes.resize(0);
        byteStarts.clear();
        starts.clear();
        qsizetype chars = 0;
        auto take = [&](QByteArrayView bytes, qsizetype count) {
            if (!starts.empty() && chars + count >= kReplaceChunkChars) {
                carried = CarriedLine{bytes.toByteArray(), count};
                return false;
            }
            byteStarts.push_back(chunkBytes.size());
            starts.push_back(chars);
            chunkBytes.append(bytes);
            chars += count;
            return true;
        };
        if (carried) {
            const CarriedLine line = std::move(*carried);
            carried.reset();
            take(line.bytes, line.chars);
        }
        QByteArrayView raw;
        FileOffset rawStart = 0;
        while (int(starts.size()) < kReplaceChunkLines && walker.Next(&raw, &rawStart)) {
            if (!take(raw, utf16 ? FromUtf16Le(raw).size() : SjisCharCount(raw)))
                break;
        }
        if (starts.empty())
            break;
        const qsizetype n = qsizetype(starts.size());
        byteStarts.push_back(chunkBytes.size());
        const int64_t last = first + n - 1;
        if (options.onChunk)
            options.onChunk(first, last);
        auto lineBytes = [&](qsizetype k) {
            return QByteArrayView(chunkBytes).sliced(byteStarts[size_t(k)],
                                                     byteStarts[size_t(k + 1)] - byteStarts[size_t(k)]);
        };

        // Most chunks cannot hold the text at all: their bytes go out as they are.
        if (!matcher.MayContain(chunkBytes.constData(), chunkBytes.size())) {
            out.Put(chunkBytes);
            first = last + 1;
            continue;
        }
        // A line cut by the index (no line end) joins the next one in the chunk text.
        bool linesEnd = withinLines;
        for (qsizetype k = 0; linesEnd && k + 1 < n; ++k) {
            const QByteArrayView b = lineBytes(k);
            linesEnd = utf16 ? b.endsWith(QByteArrayView("\r\0\n\0", 4)) : b.endsWith("\r\n");
        }
        if (linesEnd) {
            // The text holds no line break and every line ends with one: an occurrence lies
            // within one line, so only the lines whose bytes may hold it are decoded.
            for (qsizetype k = 0; k < n && !result.cancelled; ++k) {
                const QByteArrayView bytes = lineBytes(k);
                if (!matcher.MayContain(bytes.data(), bytes.size())) {
                    out.Put(bytes);
                    continue;
                }
                if (onBytes) {
                    const qsizetype found = ReplaceSjisBytes(bytes, fromBytes, toBytes, replacedBytes);
                    if (found == 0) {
                        out.Put(bytes);
                        continue;
                    }
                    refuseAt(first + k);
                    // One step per replacement, as on the text, so that a cancel stops at one.
                    qsizetype done = 0;
                    while (done < found && !result.cancelled) {
                        ++done;
                        ++result.replacements;
                        YieldToEventLoop();
                        if (!state.BusyFlag)
                            result.cancelled = true;
                    }
                    if (done < found)  // cancelled inside the line: its first replacements only
                        ReplaceSjisBytes(bytes, fromBytes, toBytes, replacedBytes, done);
                    if (result.firstChangedLine == 0)
                        result.firstChangedLine = first + k;
                    result.lineReached = first + k;
                    out.Put(replacedBytes);
                    continue;
                }
                QString line = utf16 ? FromUtf16Le(bytes) : FromSjis(bytes);
                int64_t found = 0;
                for (qsizetype at = 0; !result.cancelled && (at = ChiKan(line, from, to, at)) >= 0;
                     at += to.size()) {
                    refuseAt(first + k);
                    ++found;
                    ++result.replacements;
                    YieldToEventLoop();
                    if (!state.BusyFlag)
                        result.cancelled = true;
                }
                if (found == 0) {
                    out.Put(bytes);
                    continue;
                }
                if (result.firstChangedLine == 0)
                    result.firstChangedLine = first + k;
                result.lineReached = first + k;
                out.Put(EncodeOrRefuse(state, line, utf16, first + k));
            }
            if (result.cancelled) {
                // The lines of the chunk after the cancel as they were.
                const qsizetype done = qsizetype(result.lineReached - first) + 1;
                out.Put(QByteArrayView(chunkBytes).sliced(byteStarts[size_t(done)]));
            }
        } else {
        // The chunk text, decoded at once; line by line where that gives other characters
        // (a double-byte character cut between two lines).
        QString chunk = utf16 ? FromUtf16Le(chunkBytes) : FromSjis(chunkBytes);
        if (chunk.size() != chars) {
            chunk.clear();
            for (qsizetype k = 0; k < n; ++k) {
                starts[size_t(k)] = chunk.size();
                chunk += utf16 ? FromUtf16Le(lineBytes(k)) : FromSjis(lineBytes(k));
            }
        }

        // The occurrences, replaced one by one.
        std::vector<qsizetype> hits;  // in the original chunk text
        qsizetype pos = 0;
        while (!result.cancelled) {
            const qsizetype at = chunk.indexOf(from, pos, Qt::CaseSensitive);
            if (at < 0)
                break;
            refuseAt(first + (std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1);
            hits.push_back(at);
            pos = at + from.size();
            ++result.replacements;
            YieldToEventLoop();
            if (!state.BusyFlag)
                result.cancelled = true;
        }

        if (hits.empty()) {
            out.Put(chunkBytes);
        } else {
            // The lines an occurrence touches (runs of them, adjacent ones joined) are written
            // from the replaced text; the others keep their bytes.
            auto lineOf = [&](qsizetype charPos) {
                return qsizetype(std::upper_bound(starts.begin(), starts.end(), charPos) -
                                 starts.begin()) - 1;
            };
            size_t h = 0;
            qsizetype k = 0;
            while (k < n) {
                if (h >= hits.size() || lineOf(hits[h]) > k) {
                    const qsizetype until = h >= hits.size() ? n : lineOf(hits[h]);
                    out.Put(QByteArrayView(chunkBytes).sliced(byteStarts[size_t(k)],
                                                              byteStarts[size_t(until)] - byteStarts[size_t(k)]));
                    k = until;
                    continue;
                }
                qsizetype runEnd = k;
                QString replaced;
                qsizetype cursor = starts[size_t(k)];
                while (h < hits.size() && lineOf(hits[h]) <= runEnd + 1) {
                    replaced += QStringView(chunk).sliced(cursor, hits[h] - cursor);
                    replaced += to;
                    cursor = hits[h] + from.size();
                    runEnd = std::max(runEnd, lineOf(cursor - 1));
                    ++h;
                }
                const qsizetype runTo = runEnd + 1 < n ? starts[size_t(runEnd + 1)] : chunk.size();
                replaced += QStringView(chunk).sliced(cursor, runTo - cursor);
                if (result.firstChangedLine == 0)
                    result.firstChangedLine = first + k;
                out.Put(EncodeOrRefuse(state, replaced, utf16, first + k));
                k = runEnd + 1;
            }
            result.lineReached = first + lineOf(hits.back() + from.size() - 1);
        }
        }
        if (result.cancelled) {
            // The rest as it was: the line left for the next chunk and what follows it.
            if (carried)
                out.Put(carried->bytes);
            while (walker.Next(&raw, &rawStart))
                out.Put(raw);
            break;
        }
        first = last + 1;
    }

    return finish();
}

}  // namespace kolbran
