#include "viewer/SpliceLines.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/OutputFile.h"
#include "core/RuntimeError.h"
#include "viewer/LineLoader.h"
#include "viewer/Transforms.h"

#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <vector>

namespace kolbran {

namespace {

constexpr int64_t kCopyBlock = 1 << 20;

// Copies the document's bytes from..to-1 (1-based) to `out`.
void CopyDocumentBytes(const AppState& state, FileOffset from, FileOffset to, QFile& out,
                       const SpliceIo& io)
{
    std::vector<char> block(static_cast<size_t>(kCopyBlock));
    while (from < to) {
        const int64_t want = std::min<int64_t>(kCopyBlock, to - from);
        const int64_t got = ReadDocumentInto(state, from, block.data(), want);
        if (got != want)
            throw RuntimeError(Err::InputPastEnd, state.doc.DocumentName);
        const qint64 written = io.write ? io.write(out, block.data(), got) : out.write(block.data(), got);
        if (written != got)
            ThrowFileError(out, Err::DiskFull);
        from += got;
    }
}

void WriteBytes(QFile& out, const QByteArray& bytes, const SpliceIo& io)
{
    if (bytes.isEmpty())
        return;
    const qint64 written =
        io.write ? io.write(out, bytes.constData(), bytes.size()) : out.write(bytes);
    if (written != bytes.size())
        ThrowFileError(out, Err::DiskFull);
}

[[noreturn]] void RefuseUnencodableChar(AppState& state, QStringView c, const QString& encoding,
                                        int64_t line)
{
    state.prompter.Message(QStringLiteral(u"「") + c.toString() + QStringLiteral(u"」（") +
                               QString::number(line) + QStringLiteral(u"行目）は ") + encoding +
                               QStringLiteral(u" にない文字です。") + state.settings.LineBreak +
                               QStringLiteral(u"ファイルは更新しませんでした。"),
                           MsgIcon::Warning);
    throw RuntimeError(0);
}

void ReopenForReading(AppState& state)
{
    if (state.doc.HasFile())
        return;
    try {
        state.doc.File =
            OpenFile(state.doc.DocumentName, int(QIODevice::ReadOnly | QIODevice::Unbuffered),
                     FileShare::Shared);
    } catch (const RuntimeError&) {
        // The caller reports the first failure; the reopen is tried again by its reload.
    }
}

// The lines of a range joined where the index cut a line (no line end): the lines as the
// form's line ends divide them.
struct FormLine {
    QByteArray bytes;
    QString text;
};

std::vector<FormLine> JoinCutLines(const AppState& state, const TextForm& form, LineNumber first,
                                   LineNumber last)
{
    std::vector<FormLine> lines;
    if (last < first)
        return lines;
    const QStringList texts = ReadRangeLines(state, first, last);
    const FileOffset base = GetLineStart(state, first);
    const QByteArray bytes =
        ReadDocumentBytes(state, base, GetLineStart(state, int64_t(last) + 1) - base);
    const QByteArray end = LineTerminator(form);
    bool open = false;
    for (int64_t n = first; n <= last; ++n) {
        const qsizetype from = std::min(qsizetype(GetLineStart(state, n) - base), bytes.size());
        const qsizetype to = std::min(qsizetype(GetLineStart(state, n + 1) - base), bytes.size());
        const QByteArrayView line =
            QByteArrayView(bytes).sliced(from, std::max<qsizetype>(0, to - from));
        if (!open)
            lines.push_back({});
        lines.back().bytes.append(line);
        lines.back().text += texts[qsizetype(n - first)];
        open = !line.endsWith(end);
    }
    return lines;
}

// `text` cut after each of the form's line ends (the last piece may have none).
QList<QStringView> SplitAfterLineEnds(QStringView text, const TextForm& form)
{
    const QString end = form.lineEnd == LineEnd::CrLf ? QStringLiteral("\r\n")
                        : form.lineEnd == LineEnd::Lf ? QStringLiteral("\n")
                                                      : QStringLiteral("\r");
    QList<QStringView> pieces;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(end, from);
        const qsizetype to = at < 0 ? text.size() : at + end.size();
        pieces.append(text.sliced(from, to - from));
        from = to;
    }
    return pieces;
}

// For each new line, the old line whose text it repeats (-1: none), in order: the lines alike
// at both ends, and between them the longest common run of lines where the table is small.
std::vector<qsizetype> MatchUnchangedLines(const std::vector<FormLine>& old,
                                           const QList<QStringView>& lines)
{
    const qsizetype n = qsizetype(old.size()), m = lines.size();
    std::vector<qsizetype> match(size_t(m), -1);
    qsizetype head = 0;
    while (head < n && head < m && old[size_t(head)].text == lines[head]) {
        match[size_t(head)] = head;
        ++head;
    }
    qsizetype tail = 0;
    while (head + tail < n && head + tail < m &&
           old[size_t(n - 1 - tail)].text == lines[m - 1 - tail]) {
        match[size_t(m - 1 - tail)] = n - 1 - tail;
        ++tail;
    }
    const qsizetype a = n - head - tail, b = m - head - tail;
    constexpr qsizetype kMaxCells = 4'000'000;
    if (a == 0 || b == 0 || (a + 1) * (b + 1) > kMaxCells)
        return match;
    // lcs[i][j]: the longest common run of old[head + i..] and lines[head + j..].
    std::vector<uint32_t> lcs(size_t((a + 1) * (b + 1)), 0);
    auto at = [&](qsizetype i, qsizetype j) -> uint32_t& { return lcs[size_t(i * (b + 1) + j)]; };
    for (qsizetype i = a - 1; i >= 0; --i)
        for (qsizetype j = b - 1; j >= 0; --j)
            at(i, j) = old[size_t(head + i)].text == lines[head + j]
                           ? at(i + 1, j + 1) + 1
                           : std::max(at(i + 1, j), at(i, j + 1));
    for (qsizetype i = 0, j = 0; i < a && j < b;) {
        if (old[size_t(head + i)].text == lines[head + j]) {
            match[size_t(head + j)] = head + i;
            ++i, ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return match;
}

// Whether the bytes are not what their text encodes to (bytes that are no character of the
// encoding, shown as U+FFFD): such bytes live only as long as their line is kept.
bool LosesBytes(const TextForm& form, const FormLine& line)
{
    return line.text.contains(QChar(0xFFFD)) && EncodeText(form, line.text) != line.bytes;
}

// Where each character of `bytes` ends as DecodeText reads them: a run of 1 to 4 bytes that
// reads as one character, or one byte of no character (one U+FFFD). Pairs of (byte, text
// position) after each; empty when the pieces do not add up to the line's text.
std::vector<std::pair<qsizetype, qsizetype>> CharacterEnds(const TextForm& form,
                                                           const FormLine& line)
{
    std::vector<std::pair<qsizetype, qsizetype>> ends;
    const QByteArrayView bytes(line.bytes);
    qsizetype chars = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        qsizetype length = 1, width = 1;
        for (qsizetype l = 1; l <= 4 && i + l <= bytes.size(); ++l) {
            const QByteArrayView piece = bytes.sliced(i, l);
            const QString t = DecodeText(form, piece);
            const bool one = t.size() == 1 || (t.size() == 2 && t[0].isHighSurrogate());
            if (one && (t[0] != QChar(0xFFFD) || EncodeText(form, t) == piece)) {
                length = l;
                width = t.size();
                break;
            }
        }
        i += length;
        chars += width;
        ends.emplace_back(i, chars);
    }
    if (chars != line.text.size())
        ends.clear();
    return ends;
}

// A changed line written over the old line `old`: the characters the two share at their
// start and at their end keep the old bytes (so that bytes of no character there survive an
// edit elsewhere in the line), the others are encoded. nullopt when the encoded part would
// hold U+FFFD or the bytes would not read back as the new line.
std::optional<QByteArray> KeepAlikeEnds(const TextForm& form, const FormLine& old, QStringView line)
{
    if (form.encoding == TextEncoding::Iso2022Jp)
        return std::nullopt;  // its bytes depend on the shift state before them
    const QStringView a = old.text;
    qsizetype pre = 0;
    while (pre < a.size() && pre < line.size() && a[pre] == line[pre])
        ++pre;
    qsizetype suf = 0;
    while (suf < a.size() - pre && suf < line.size() - pre &&
           a[a.size() - 1 - suf] == line[line.size() - 1 - suf])
        ++suf;
    const auto ends = CharacterEnds(form, old);
    if (ends.empty())
        return std::nullopt;
    qsizetype preBytes = 0, preChars = 0;
    for (const auto& [b, c] : ends) {
        if (c > pre)
            break;
        preBytes = b;
        preChars = c;
    }
    // The suffix starts at the first character end from which at most `suf` characters remain.
    qsizetype sufBytes = 0, sufChars = 0;
    const qsizetype total = a.size();
    for (size_t k = 0; k <= ends.size(); ++k) {
        const qsizetype b = k == 0 ? 0 : ends[k - 1].first;
        const qsizetype c = k == 0 ? 0 : ends[k - 1].second;
        if (b >= preBytes && total - c <= suf) {
            sufBytes = old.bytes.size() - b;
            sufChars = total - c;
            break;
        }
    }
    const QStringView middle = line.sliced(preChars, line.size() - preChars - sufChars);
    if (middle.contains(QChar(0xFFFD)))
        return std::nullopt;
    QByteArray bytes =
        old.bytes.first(preBytes) + EncodeText(form, middle) + old.bytes.last(sufBytes);
    if (DecodeText(form, bytes) != line)
        return std::nullopt;
    return bytes;
}

// The new bytes of lines first..last in a form other than the literal ones: every line whose
// text the new text repeats keeps its bytes, every other line is encoded. Refuses (message,
// RuntimeError 0) a character the encoding lacks, and a changed line that holds U+FFFD while
// an old line it may stand for held bytes that no character encodes.
QByteArray RangeBytesInForm(AppState& state, const TextForm& form, LineNumber first,
                            LineNumber last, const QString& text)
{
    const std::vector<FormLine> old = JoinCutLines(state, form, first, last);
    const QList<QStringView> lines = SplitAfterLineEnds(text, form);
    const std::vector<qsizetype> match = MatchUnchangedLines(old, lines);
    std::vector<bool> kept(old.size(), false);
    for (qsizetype k : match)
        if (k >= 0)
            kept[size_t(k)] = true;
    // A changed line between two kept ones, where as many old lines lie between them, stands
    // for the old line at its place: what the two share at their ends keeps its bytes.
    std::vector<std::optional<QByteArray>> alike(size_t(lines.size()));
    for (qsizetype j = 0, prevOld = -1; j < lines.size();) {
        if (match[size_t(j)] >= 0) {
            prevOld = match[size_t(j)];
            ++j;
            continue;
        }
        qsizetype gapEnd = j;
        while (gapEnd < lines.size() && match[size_t(gapEnd)] < 0)
            ++gapEnd;
        const qsizetype nextOld =
            gapEnd < lines.size() ? match[size_t(gapEnd)] : qsizetype(old.size());
        // The same text cut into lines elsewhere (a line the index cut inside a line end):
        // the old bytes as they were.
        QString was, now;
        for (qsizetype k = prevOld + 1; k < nextOld; ++k)
            was += old[size_t(k)].text;
        for (qsizetype k = j; k < gapEnd; ++k)
            now += lines[k];
        if (was == now) {
            alike[size_t(j)] = QByteArray();
            for (qsizetype k = prevOld + 1; k < nextOld; ++k) {
                *alike[size_t(j)] += old[size_t(k)].bytes;
                kept[size_t(k)] = true;
            }
            for (qsizetype k = j + 1; k < gapEnd; ++k)
                alike[size_t(k)] = QByteArray();
        } else if (nextOld - prevOld - 1 == gapEnd - j) {
            for (qsizetype k = j; k < gapEnd; ++k) {
                const FormLine& was = old[size_t(prevOld + 1 + k - j)];
                if (lines[k].contains(QChar(0xFFFD)) && LosesBytes(form, was)) {
                    alike[size_t(k)] = KeepAlikeEnds(form, was, lines[k]);
                    if (alike[size_t(k)])
                        kept[size_t(prevOld + 1 + k - j)] = true;
                }
            }
        }
        j = gapEnd;
    }
    bool lostBytes = false;
    for (size_t k = 0; k < old.size(); ++k)
        lostBytes = lostBytes || (!kept[k] && LosesBytes(form, old[k]));
    TextForm code = form;
    code.bom = false;  // the encoding's name alone: "UTF-8", not "UTF-8 (BOM)"
    const QString name = EncodingName(code);
    QByteArray out;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        if (match[size_t(j)] >= 0) {
            out += old[size_t(match[size_t(j)])].bytes;
            continue;
        }
        const QStringView line = lines[j];
        const int64_t lineNumber = int64_t(first) + j;
        if (alike[size_t(j)]) {
            out += *alike[size_t(j)];
            continue;
        }
        if (lostBytes && line.contains(QChar(0xFFFD))) {
            state.prompter.Message(
                QString::number(lineNumber) + QStringLiteral(u"行目には ") + name +
                    QStringLiteral(
                        u" として読めないバイトがあり、行を変更するとそのバイトを残せません。") +
                    state.settings.LineBreak + QStringLiteral(u"ファイルは更新しませんでした。"),
                MsgIcon::Warning);
            throw RuntimeError(0);
        }
        const QByteArray bytes = EncodeText(form, line);
        if (form.encoding == TextEncoding::ShiftJis) {
            if (const qsizetype bad = FirstUnsavableChar(line); bad >= 0)
                RefuseUnsavableChar(state, line, bad, lineNumber);
        } else if (form.encoding != TextEncoding::Utf8 && bytes.count('?') != line.count(u'?')) {
            for (qsizetype i = 0; i < line.size(); ++i) {
                const qsizetype width = line[i].isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
                const QStringView c = line.sliced(i, width);
                if (c != QStringView(u"?") && EncodeText(form, c) == "?")
                    RefuseUnencodableChar(state, c, name, lineNumber);
                i += width - 1;
            }
        }
        out += bytes;
    }
    return out;
}
}  // namespace

bool DocumentChangedElsewhere(const AppState& state)
{
    QFileInfo info(FromNativeSeparators(state.doc.DocumentName));
    info.refresh();
    return !info.exists() || info.size() != state.doc.FileLength ||
           info.lastModified() != state.doc.FileTimestamp;
}

void CheckDocumentUnchanged(const AppState& state)
{
    if (DocumentChangedElsewhere(state))
        throw RuntimeError(Err::FileAlreadyOpen, state.doc.DocumentName);
}

void RefuseUnsavableChar(AppState& state, QStringView text, qsizetype at, int64_t line)
{
    const qsizetype width = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    state.prompter.Message(QStringLiteral(u"「") + text.sliced(at, width).toString() +
                               QStringLiteral(u"」（") + QString::number(line) +
                               QStringLiteral(u"行目）は Shift_JIS にない文字です。") +
                               state.settings.LineBreak +
                               QStringLiteral(u"ファイルは更新しませんでした。"),
                           MsgIcon::Warning);
    throw RuntimeError(0);
}

QStringList ReadRangeLines(const AppState& state, LineNumber first, LineNumber last)
{
    QStringList lines;
    if (first < 1 || last < first)
        return lines;
    const FileOffset base = GetLineStart(state, first);
    const QByteArray bytes = ReadDocumentBytes(state, base, GetLineStart(state, int64_t(last) + 1) - base);
    lines.reserve(last - first + 1);
    // A document in another form than Shift_JIS or UTF-16 with CR LF is read in the encoding
    // it is shown in (an ISO-2022-JP range taken to start in ASCII, as its lines do).
    const bool literal = state.doc.Form.IsLiteral();
    const TextForm form = ReadingForm(state.doc);
    uint8_t isoState = 0;
    for (int64_t n = first; n <= last; ++n) {
        const qsizetype from = qsizetype(GetLineStart(state, n) - base);
        const qsizetype to = qsizetype(GetLineStart(state, n + 1) - base);
        const QByteArrayView line = QByteArrayView(bytes).sliced(
            std::min(from, bytes.size()), std::max<qsizetype>(0, std::min(to, bytes.size()) - std::min(from, bytes.size())));
        if (literal) {
            lines.append(state.doc.IsUtf16 ? FromUtf16Le(line) : FromSjis(line));
        } else {
            lines.append(DecodeText(form, line, isoState));
            if (form.encoding == TextEncoding::Iso2022Jp)
                isoState = Iso2022StateAfter(line, isoState);
        }
    }
    return lines;
}

qsizetype FirstUnsavableChar(QStringView text)
{
    const QByteArray bytes = ToSjis(text);
    if (bytes.count('?') == text.count(u'?'))
        return -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() < 0x80)
            continue;
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() &&
                                        text[i + 1].isLowSurrogate()
                                    ? 2
                                    : 1;
        if (ToSjis(text.sliced(i, width)) == "?")
            return i;
        i += width - 1;
    }
    return -1;
}

namespace {

// Writes the document with its bytes cutFrom..cutTo-1 (1-based) replaced by `middleBytes`:
// in place through ReplaceWithBackup, or to io.output.
bool WriteRange(AppState& state, FileOffset cutFrom, FileOffset cutTo,
                const QByteArray& middleBytes, const SpliceIo& io, bool inPlace)
{
    OpenDocument& doc = state.doc;
    const auto writeAll = [&](QFile& out) {
        CopyDocumentBytes(state, 1, cutFrom, out, io);
        WriteBytes(out, middleBytes, io);
        // The rest of the file, also what lies past the last indexed line.
        CopyDocumentBytes(state, cutTo, FileOffset(doc.File->size()) + 1, out, io);
    };
    if (!inPlace && OutputTargetOf(io.output) != OutputTarget::Replace) {
        // A device or FIFO takes the bytes straight (-o /dev/stdout); nothing else that is not
        // a regular file is written.
        if (OutputTargetOf(io.output) == OutputTarget::Refused)
            throw RuntimeError(Err::PathFileAccess, io.output);
        OutputFile direct(io.output);
        if (!direct.open(QIODevice::WriteOnly))
            ThrowFileError(direct, Err::PathFileAccess);
        writeAll(direct);
        if (!direct.commit())
            ThrowFileError(direct, Err::DiskFull);
        return false;
    }
    const QString target = inPlace ? doc.DocumentName : io.output;
    TempOutput temp(target, QStringLiteral(".kolbran-edit-"));
    writeAll(temp.File());
    // In place, the new content is on the disk before it takes the document's name.
    const QString written = temp.Commit(inPlace ? CommitSync::Now : CommitSync::None);
    if (!inPlace) {
        // Another file: it takes the new content in one step; the document stays as it is.
        SetPermissionBits(written, 0644);
        errno = 0;
        if (!RenameReplacing(written, FromNativeSeparators(RewriteTarget(io.output)))) {
            const int saved = errno;
            QFile::remove(written);
            throw RuntimeError(saved ? ErrorFromErrno(saved) : Err::PathFileAccess, io.output);
        }
        return false;
    }
    // ReplaceWithBackup owns the file: it removes it itself when it fails.
    try {
        return ReplaceWithBackup(state, written, io.ops).unchanged;
    } catch (const RuntimeError&) {
        ReopenForReading(state);
        throw;
    }
}

}  // namespace

bool SpliceLines(AppState& state, LineNumber first, LineNumber last,
                 const std::optional<QString>& text, const SpliceIo& io)
{
    OpenDocument& doc = state.doc;
    if (doc.DocumentName.isEmpty() || !doc.HasFile())
        throw RuntimeError(Err::BadFileNameOrNumber);
    if (first < 1 || int64_t(last) < int64_t(first) - 1 || last > doc.LineCount)
        throw RuntimeError(Err::InvalidArgument);
    CheckDocumentUnchanged(state);
    const bool inPlace = io.output.isEmpty();
    if (inPlace && RefuseProtected(state, true) == 1)
        throw RuntimeError(0);

    if (!doc.Form.IsLiteral() && text) {
        // Another form: the lines the text repeats keep their bytes wherever they are.
        const QByteArray rangeBytes = RangeBytesInForm(state, ReadingForm(doc), first, last, *text);
        return WriteRange(state, GetLineStart(state, first),
                          GetLineStart(state, int64_t(last) + 1), rangeBytes, io, inPlace);
    }
    // The leading and trailing lines that the new text repeats keep their bytes.
    const QString newText = text.value_or(QString());
    LineNumber keptBefore = 0, keptAfter = 0;
    qsizetype head = 0, tail = 0;
    // Given text is matched even when empty: a line whose bytes decode to no text (a lone
    // byte at the end of a UTF-16 file) is kept, not dropped.
    if (text && last >= first) {
        const QStringList old = ReadRangeLines(state, first, last);
        const qsizetype n = old.size();
        // (An empty line matches outright: a null text does not start with an empty one.)
        while (keptBefore < n &&
               (old[keptBefore].isEmpty() || QStringView(newText).sliced(head).startsWith(old[keptBefore]))) {
            head += old[keptBefore].size();
            ++keptBefore;
        }
        while (keptBefore + keptAfter < n) {
            const QString& line = old[n - 1 - keptAfter];
            if (head + tail + line.size() > newText.size() ||
                !(line.isEmpty() || QStringView(newText).first(newText.size() - tail).endsWith(line)))
                break;
            tail += line.size();
            ++keptAfter;
        }
    }
    const QStringView middle = QStringView(newText).sliced(head, newText.size() - head - tail);
    QByteArray middleBytes;
    if (doc.IsUtf16) {
        middleBytes = ToUtf16Le(middle);
    } else {
        const qsizetype bad = FirstUnsavableChar(middle);
        if (bad >= 0) {
            const qsizetype at = head + bad;
            RefuseUnsavableChar(state, newText, at,
                                first + QStringView(newText).first(at).count(QStringLiteral("\r\n")));
        }
        middleBytes = ToSjis(middle);
    }

    return WriteRange(state, GetLineStart(state, int64_t(first) + keptBefore),
                      GetLineStart(state, int64_t(last) + 1 - keptAfter), middleBytes, io, inPlace);
}

}  // namespace kolbran
