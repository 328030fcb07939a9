#include "multifile/MultiConvert.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/JapaneseCodes.h"
#include "core/LostCharacters.h"
#include "core/RuntimeError.h"
#include "core/TextForm.h"
#include "multifile/FileLines.h"
#include "viewer/Transforms.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace kolbran {

namespace {

const QByteArray kCrLf16("\r\0\n\0", 4);

void Write(QIODevice& out, QByteArrayView bytes)
{
    errno = 0;
    if (out.write(bytes.data(), bytes.size()) != bytes.size()) {
        if (const auto* file = qobject_cast<const QFileDevice*>(&out))
            ThrowFileError(*file, Err::DiskFull);
        throw RuntimeError(Err::DiskFull);
    }
}

bool FirstLineStartsWith(const QString& path, const QString& keyword, int kind, bool detect)
{
    FileLines lines(path, FileLines::Cut::Pieces, detect);
    QByteArrayView line;
    if (!lines.Next(&line))
        return false;
    if (detect)
        return lines.Text(line, ConvertKindCode(kind)).startsWith(keyword);
    if (kind == ConvertKind::Utf8ToSjis && !lines.IsUtf16()) {
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        return FromUtf8Strict(line).startsWith(keyword);
    }
    return FileLineText(line, lines.IsUtf16(), ConvertKindCode(kind)).startsWith(keyword);
}

// Why a file is not text in the code a kind reads.
enum class NotText { No, Nul, Invalid };

// The bytes at the end of `bytes` that begin a UTF-8 sequence the end cuts short (0 to 3).
qsizetype Utf8CutTail(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const auto b = static_cast<unsigned char>(bytes[n - k]);
        if ((b & 0xC0) == 0x80)
            continue;
        const int need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > k ? k : 0;
    }
    return 0;
}

// Kinds 10 and 11: the file's bytes decoded in large pieces (read as the literal reader cuts
// them, so that memory stays bounded on LF files) and encoded in the other code, every line end
// kept as it is. Kind 11 drops a UTF-8 byte-order mark; kind 10 writes none. A NUL or a byte
// that is no character of the source code stops it (*notText); characters Shift_JIS lacks
// are counted in *lost.
template <typename Step>
bool RecodeUtf8(const QString& path, bool toUtf8, QIODevice& out, Step&& step, NotText* notText, int64_t* lost)
{
    FileLines lines(path);
    QByteArrayView line;
    QByteArray carry;  // kind 11: a sequence cut by a piece's end
    QByteArray buffer;
    bool first = true;
    const auto flush = [&] {
        Write(out, buffer);
        buffer.clear();
    };
    while (lines.Next(&line)) {
        if (line.contains('\0')) {
            *notText = NotText::Nul;
            return false;
        }
        if (toUtf8) {
            const QString text = FromSjis(line);
            if (text.contains(QChar::ReplacementCharacter)) {
                *notText = NotText::Invalid;
                return false;
            }
            buffer += text.toUtf8();
        } else {
            QByteArrayView bytes = line;
            if (first && bytes.startsWith("\xEF\xBB\xBF"))
                bytes = bytes.sliced(3);
            if (!carry.isEmpty()) {
                carry += bytes;
                bytes = carry;
            }
            const qsizetype tail = lines.Position() < lines.Size() ? Utf8CutTail(bytes) : 0;
            const QByteArrayView whole = bytes.first(bytes.size() - tail);
            const QString text = FromUtf8Strict(whole);
            // U+FFFD stands for an invalid byte unless the file holds the character itself.
            if (text.count(QChar::ReplacementCharacter) != whole.count("\xEF\xBF\xBD")) {
                *notText = NotText::Invalid;
                return false;
            }
            qsizetype missing = 0;
            buffer += ToSjis(text, &missing);
            *lost += missing;
            carry = bytes.sliced(bytes.size() - tail).toByteArray();
        }
        first = false;
        if (buffer.size() >= (1 << 20))
            flush();
        if (!step(lines.Position(), lines.Size()))
            return false;
    }
    if (!carry.isEmpty()) {
        *notText = NotText::Invalid;
        return false;
    }
    flush();
    return true;
}

// A surrogate without its other half.
bool HasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// Kinds 0 and 1: every line decoded and encoded again in the other form, with its CR LF.
// `Step` is asked after every line. A line that is not text in the source code (a NUL, bytes
// that are no Shift_JIS character, half a surrogate pair) stops it: *notText says why.
// Characters Shift_JIS lacks are counted in *lost.
template <typename Step>
bool Recode(const QString& path, bool toUtf16, QIODevice& out, Step&& step, NotText* notText, int64_t* lost)
{
    FileLines lines(path);
    if (toUtf16)
        Write(out, "\xFF\xFE");
    QByteArrayView line;
    QString carry;  // a high surrogate at the end of a piece of a very long line
    while (lines.Next(&line)) {
        if (toUtf16) {
            if (line.contains('\0')) {
                *notText = NotText::Nul;
                return false;
            }
            const QString text = FromSjis(line);
            if (text.contains(QChar::ReplacementCharacter)) {
                *notText = NotText::Invalid;
                return false;
            }
            Write(out, ToUtf16Le(text));
        } else {
            QString text = carry + FromUtf16Le(line);
            carry.clear();
            if (!text.isEmpty() && text.back().isHighSurrogate() && LineEndStart(line, true) == line.size() &&
                lines.Position() < lines.Size()) {
                carry = text.back();
                text.chop(1);
            }
            if (text.contains(QChar(0))) {
                *notText = NotText::Nul;
                return false;
            }
            if (HasLoneSurrogate(text) || line.size() % 2 != 0) {
                *notText = NotText::Invalid;
                return false;
            }
            qsizetype missing = 0;
            Write(out, ToSjis(text, &missing));
            *lost += missing;
        }
        if (!step(lines.Position(), lines.Size()))
            return false;
    }
    if (!carry.isEmpty()) {
        *notText = NotText::Invalid;
        return false;
    }
    return true;
}

// Whether the file is text for the byte-level kinds: no NUL (in a UTF-16 file no NUL code
// unit), and for EUC-JP and ISO-2022-JP only sequences those codes have.
NotText CheckText(const QString& path, int kind, bool utf16)
{
    const std::unique_ptr<QFile> in = OpenFile(path, QIODevice::ReadOnly, FileShare::Shared);
    constexpr qint64 kBlock = 1 << 20;
    QByteArray block(kBlock, Qt::Uninitialized);
    int64_t offset = 0;
    int need = 0;      // EUC-JP: trail bytes still due
    bool ss2 = false;  // EUC-JP: the byte due follows 8E (a half-width katakana)
    for (;;) {
        const qint64 got = in->read(block.data(), kBlock);
        if (got < 0)
            ThrowFileError(*in, Err::DeviceIo);
        if (got == 0)
            break;
        const auto* p = reinterpret_cast<const uchar*>(block.constData());
        if (utf16) {
            // Code units from offset 2 (after the mark), two bytes each.
            for (qint64 i = (offset % 2 == 0) ? 0 : 1; i + 1 < got; i += 2)
                if (offset + i >= 2 && p[i] == 0 && p[i + 1] == 0)
                    return NotText::Nul;
        } else if (std::memchr(p, 0, size_t(got))) {
            return NotText::Nul;
        } else if (kind == ConvertKind::FromEucJp) {
            for (qint64 i = 0; i < got; ++i) {
                const uchar b = p[i];
                if (need > 0) {
                    const bool ok = ss2 ? (b >= 0xA1 && b <= 0xDF) : (b >= 0xA1 && b <= 0xFE);
                    if (!ok)
                        return NotText::Invalid;
                    --need;
                    ss2 = false;
                } else if (b == 0x8E) {
                    need = 1;
                    ss2 = true;
                } else if (b == 0x8F) {
                    need = 2;
                } else if (b >= 0xA1 && b <= 0xFE) {
                    need = 1;
                } else if (b >= 0x80) {
                    return NotText::Invalid;
                }
            }
        } else if (kind == ConvertKind::FromIso2022Jp) {
            for (qint64 i = 0; i < got; ++i)
                if (p[i] >= 0x80)
                    return NotText::Invalid;
        }
        offset += got;
    }
    return need > 0 ? NotText::Invalid : NotText::No;
}

// Kind 7 on a UTF-16 file: each line wrapped at the width in Shift_JIS bytes, written as UTF-16.
template <typename Step>
bool WrapUtf16(const QString& path, int width, QIODevice& out, Step&& step)
{
    FileLines lines(path);
    Write(out, "\xFF\xFE");
    QByteArrayView line;
    while (lines.Next(&line)) {
        const qsizetype content = LineEndStart(line, true);
        const QStringList pieces = WrapLineText(FromUtf16Le(line.first(content)), width);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            Write(out, ToUtf16Le(pieces[i]));
            if (i + 1 < pieces.size())
                Write(out, kCrLf16);
        }
        Write(out, line.sliced(content));
        if (!step(lines.Position(), lines.Size()))
            return false;
    }
    return true;
}

}  // namespace

QStringList ConvertKindCaptions()
{
    return {QStringLiteral(u"S_JIS→Unicode"), QStringLiteral(u"Unicode→S_JIS"), QStringLiteral(u"日本語１"),
            QStringLiteral(u"日本語２"),      QStringLiteral(u"EBCDIKｺｰﾄﾞ"),   QStringLiteral(u"不正ﾃﾞｰﾀ補正"),
            QStringLiteral(u"右側の空白削除"), QStringLiteral(u"ﾜｰﾄﾞﾗｯﾌﾟ変換"), QStringLiteral(u"2ﾊﾞｲﾄ改行へ"),
            QStringLiteral(u"1ﾊﾞｲﾄ改行へ"),  QStringLiteral(u"Shift_JIS → UTF-8"),
            QStringLiteral(u"UTF-8 → Shift_JIS")};
}

int ConvertKindCode(int kind)
{
    switch (kind) {
    case ConvertKind::FromEucJp: return DisplayCode::EucJp;
    case ConvertKind::FromIso2022Jp: return DisplayCode::Iso2022Jp;
    case ConvertKind::FromEbcdik: return DisplayCode::Ebcdik;
    case ConvertKind::Corrected: return DisplayCode::Corrected;
    default: return DisplayCode::Standard;
    }
}

QString ConvertQuestion(const QString& name, int kind)
{
    const QStringList captions = ConvertKindCaptions();
    const QString caption = kind >= 0 && kind < captions.size() ? captions[kind] : QString();
    return QStringLiteral(u"「") + name + QStringLiteral(u"」を｢") + caption + QStringLiteral(u"｣で変換します！");
}

QString Utf16KeptText(const QString& name)
{
    return QStringLiteral(u"「") + name + QStringLiteral(u"」はUnicodeファイルのため変換しませんでした。");
}

QString NotTextKeptText(const QString& name, int kind, bool hasNul)
{
    if (hasNul)
        return QStringLiteral(u"「") + name + QStringLiteral(u"」はNUL文字を含むため変換しませんでした。");
    QString code = QStringLiteral("Shift_JIS");
    if (kind == ConvertKind::UnicodeToSjis)
        code = QStringLiteral("Unicode");
    else if (kind == ConvertKind::Utf8ToSjis)
        code = QStringLiteral("UTF-8");
    else if (kind == ConvertKind::FromEucJp || kind == ConvertKind::FromIso2022Jp)
        code = ConvertKindCaptions()[kind];
    return QStringLiteral(u"「") + name + QStringLiteral(u"」は") + code +
           QStringLiteral(u"の文字でないデータを含むため変換しませんでした。");
}

QStringList WrapLineText(const QString& content, int width)
{
    width = std::clamp(width, 2, 256);
    const qsizetype n = content.size();
    if (n <= 1)
        return {content};  // a line of one character is taken whole
    std::vector<int> bytes(static_cast<size_t>(n));
    int64_t rest = 0;
    for (qsizetype i = 0; i < n; ++i) {
        bytes[size_t(i)] = int(SjisLength(QStringView(content).sliced(i, 1)));
        rest += bytes[size_t(i)];
    }
    QStringList pieces;
    qsizetype pos = 0;
    while (rest > width) {
        qsizetype take = std::min<qsizetype>(width / 2, n - pos);
        int64_t length = 0;
        for (qsizetype i = pos; i < pos + take; ++i)
            length += bytes[size_t(i)];
        while (pos + take < n && length + bytes[size_t(pos + take)] <= width)
            length += bytes[size_t(pos + take++)];
        // A surrogate pair stays together.
        if (take > 1 && pos + take < n && content[pos + take - 1].isHighSurrogate()) {
            --take;
            length -= bytes[size_t(pos + take)];
        }
        pieces.append(content.mid(pos, take));
        pos += take;
        rest -= length;
    }
    pieces.append(content.mid(pos));
    return pieces;
}

ConvertOutcome ConvertFile(AppState& state, const QString& path, const ConvertOptions& options,
                           const ConvertStep& step, QString* reason)
{
    const int kind = options.kind;
    if (kind < 0 || kind >= ConvertKind::Count)
        throw RuntimeError(Err::InvalidArgument);
    // Errors name the file being converted.
    state.doc.DocumentName = path;
    // A FIFO or device would hang the checks below that read the file: refused before them.
    RefuseNotRegularFile(path);
    const bool utf16 = FileIsUtf16(path);
    // The code conversions read Shift_JIS bytes and the line-end kinds cut UTF-16 characters
    // (上 is 0A 4E): such a file stays as it is.
    if (utf16 && (kind == ConvertKind::FromEucJp || kind == ConvertKind::FromIso2022Jp ||
                  kind == ConvertKind::SjisToUtf8 || kind == ConvertKind::Utf8ToSjis ||
                  kind == ConvertKind::Corrected || kind == ConvertKind::ToCrLf || kind == ConvertKind::ToLf))
        return ConvertOutcome::Utf16Kept;
    // Already in the form the kind writes.
    if ((kind == ConvertKind::SjisToUnicode && utf16) || (kind == ConvertKind::UnicodeToSjis && !utf16))
        return ConvertOutcome::Unchanged;
    if (kind == ConvertKind::ToCrLf || kind == ConvertKind::ToLf) {
        const std::unique_ptr<QFile> in = OpenFile(path, QIODevice::ReadOnly, FileShare::Shared);
        if (LineEndsChangeNothing(kind == ConvertKind::ToCrLf ? TransformKind::ToCrLf : TransformKind::ToLf, *in,
                                  in->size()))
            return ConvertOutcome::Unchanged;
    }
    // A file that is not text (a program, a picture) would be wrecked: it stays as it is.
    NotText notText = NotText::No;
    const auto keptNotText = [&] {
        if (reason)
            *reason = NotTextKeptText(QFileInfo(path).fileName(), kind, notText == NotText::Nul);
        return ConvertOutcome::NotText;
    };
    const bool utf8Kind = kind == ConvertKind::SjisToUtf8 || kind == ConvertKind::Utf8ToSjis;
    if (kind == ConvertKind::SjisToUtf8) {
        // A file that reads as UTF-8 is already in the form; EUC-JP is not Shift_JIS.
        const std::unique_ptr<QFile> in = OpenFile(path, QIODevice::ReadOnly, FileShare::Shared);
        const TextForm form = ReadTextForm(*in, true);
        if (form.IsUtf8())
            return ConvertOutcome::Unchanged;
        if (form.encoding == TextEncoding::EucJp) {
            notText = NotText::Invalid;
            return keptNotText();
        }
    }
    // The line kinds read a file in its detected form (UTF-8, EUC-JP, LF or CR lines) and write
    // it back in that form; Shift_JIS with CR LF and literal mode keep the old reading.
    const bool lineKind = kind == ConvertKind::RightTrim || kind == ConvertKind::WordWrap ||
                          kind == ConvertKind::ToCrLf || kind == ConvertKind::ToLf;
    const bool detect = DetectsTextForm(state.settings) && !utf16;
    TextForm form;
    if (detect && (lineKind || kind == ConvertKind::FromEucJp ||
                   kind == ConvertKind::FromIso2022Jp || kind == ConvertKind::Corrected)) {
        const std::unique_ptr<QFile> in = OpenFile(path, QIODevice::ReadOnly, FileShare::Shared);
        form = ReadTextForm(*in, true);
    }
    // The Shift_JIS corrections would turn a UTF-8 file's characters into "?", and EUC-JP and
    // ISO-2022-JP bytes never make UTF-8 characters: a UTF-8 file stays as it is.
    if (form.IsUtf8() && (kind == ConvertKind::FromEucJp || kind == ConvertKind::FromIso2022Jp ||
                          kind == ConvertKind::Corrected)) {
        notText = NotText::Invalid;
        return keptNotText();
    }
    if (kind != ConvertKind::SjisToUnicode && kind != ConvertKind::UnicodeToSjis && !utf8Kind) {
        notText = CheckText(path, kind, utf16);
        if (notText != NotText::No)
            return keptNotText();
    }
    int64_t lost = 0;

    bool cancelled = false;
    const auto going = [&](int64_t done, int64_t total) {
        if (step && !step(done, total)) {
            cancelled = true;
            return false;
        }
        return true;
    };
    const RewriteResult result = RewriteFile(
        state, path,
        [&](QIODevice& out) {
            if (!options.keyword.isEmpty() &&
                !FirstLineStartsWith(path, options.keyword, kind, detect && lineKind))
                return false;
            switch (kind) {
            case ConvertKind::SjisToUtf8:
                return RecodeUtf8(path, true, out, going, &notText, &lost);
            case ConvertKind::Utf8ToSjis:
                return RecodeUtf8(path, false, out, going, &notText, &lost);
            case ConvertKind::SjisToUnicode:
                return Recode(path, true, out, going, &notText, &lost);
            case ConvertKind::UnicodeToSjis:
                return Recode(path, false, out, going, &notText, &lost);
            case ConvertKind::WordWrap:
                if (utf16)
                    return WrapUtf16(path, options.wrapWidth, out, going);
                break;
            default:
                break;
            }
            TransformOptions t;
            t.utf16 = utf16;
            t.wrapWidth = std::clamp(options.wrapWidth, 2, 256);
            if (lineKind)
                t.form = form;
            switch (kind) {
            case ConvertKind::FromEbcdik:
                // EBCDIK applies to Shift_JIS files; a UTF-16 one only loses its trailing blanks.
                t.kind = utf16 ? TransformKind::RightTrim : TransformKind::SaveCode;
                t.code = utf16 ? 0 : DisplayCode::Ebcdik;
                break;
            case ConvertKind::RightTrim: t.kind = TransformKind::RightTrim; break;
            case ConvertKind::WordWrap: t.kind = TransformKind::WordWrap; break;
            case ConvertKind::ToCrLf: t.kind = TransformKind::ToCrLf; break;
            case ConvertKind::ToLf: t.kind = TransformKind::ToLf; break;
            default:
                t.kind = TransformKind::SaveCode;
                t.code = ConvertKindCode(kind);
                break;
            }
            const std::unique_ptr<QFile> in = OpenFile(path, QIODevice::ReadOnly, FileShare::Shared);
            return RunTransform(t, *in, in->size(), out, going);
        },
        reason);
    if (result == RewriteResult::Refused)
        return ConvertOutcome::Refused;
    if (cancelled)
        return ConvertOutcome::Cancelled;
    if (notText != NotText::No)
        return keptNotText();
    if (result != RewriteResult::Replaced)
        return ConvertOutcome::Unchanged;
    if (lost > 0) {
        if (reason)
            *reason = LostCharactersText(QFileInfo(path).fileName(), lost);
        return ConvertOutcome::Lossy;
    }
    return ConvertOutcome::Converted;
}

}  // namespace kolbran
