/*
 * Replaces text line by line in files, in three modes: a literal string, half-width kana to
 * full-width kana, and ASCII letters to full-width letters. FindEdits finds the spans to change in
 * a line's decoded text, and LineReplacer maps them back onto the line's bytes, so that unchanged
 * bytes go out as read. It maps bytes directly for Shift_JIS, UTF-16 and UTF-8, and decodes and
 * re-encodes the other forms. ReplaceInFile streams a file's lines through the replacer into
 * RewriteFile and logs each changed line in a ReplaceLog. ReplaceRun holds log text while rewrites
 * wait in a RewriteBatch and releases it after the commit, cut at the failed file's end if the
 * commit throws.
 */
#include "multifile/MultiReplace.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/FileFacade.h"
#include "core/Guards.h"
#include "core/TextForm.h"
#include "multifile/FileLines.h"
#include "multifile/FileRewrite.h"

#include <QFileDevice>
#include <QIODevice>
#include <QList>

#include <algorithm>
#include <array>
#include <memory>

namespace kolbran {

namespace {

constexpr char16_t kVoicedMark = 0xFF9E;      // ﾞ
constexpr char16_t kSemiVoicedMark = 0xFF9F;  // ﾟ

// Full-width forms of ｦ (FF66) … ﾝ (FF9D), in code order (JIS X 0201 → JIS X 0208).
constexpr std::array<char16_t, 0xFF9D - 0xFF66 + 1> kKana = {
    u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ',  // ｦ ｧ ｨ ｩ ｪ ｫ ｬ ｭ ｮ ｯ
    u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ',                               // ｰ ｱ ｲ ｳ ｴ ｵ
    u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ',
    u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ',
    u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ',
    u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン',
};

// Shift_JIS second bytes lie in 0x40–0x7E or 0x80–0xFC; 0x7F is never one.
bool IsSjisTrail(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Replace the text units [first, last) with `with`. Lists are kept in ascending, non-overlapping
// order.
struct Edit {
    qsizetype first;  // unit index
    qsizetype last;   // one past
    QString with;
};

void AddEdit(QList<Edit>& edits, qsizetype first, qsizetype last, QStringView with)
{
    // An edit that starts where the previous one ended is merged into it. Edits [2,3) and [3,4)
    // become [2,4) with both replacements joined.
    if (!edits.isEmpty() && edits.back().last == first) {
        edits.back().last = last;
        edits.back().with += with;
    } else {
        edits.append({first, last, with.toString()});
    }
}

void FindEdits(QStringView text, int mode, const QString& from, const QString& to, QList<Edit>& edits)
{
    edits.clear();
    const qsizetype n = text.size();
    if (mode == ReplaceMode::String) {
        // An empty search text gives no edits, so nothing is replaced.
        if (from.isEmpty())
            return;
        qsizetype pos = 0;
        qsizetype at;
        // Matches do not overlap and the replacement is never searched again.
        while ((at = text.indexOf(from, pos)) >= 0) {
            // Searching "aaaa" for "aa" gives edits at 0 and 2, not 1.
            edits.append({at, at + from.size(), to});
            pos = at + from.size();
        }
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (mode == ReplaceMode::Kana) {
            bool used = false;
            // FullWidthKana returns 0 for anything outside ｦ…ﾝ. When it has used the following
            // mark, two units become one character and the mark is skipped.
            const char16_t full = FullWidthKana(c, i + 1 < n ? text[i + 1].unicode() : 0, &used);
            if (full == 0)
                continue;
            const QChar fc(full);
            AddEdit(edits, i, i + (used ? 2 : 1), QStringView(&fc, 1));
            if (used)
                ++i;
        } else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            // The letter is shifted into the full-width block: 'A' (0x41) gives 0xFF21 Ａ, and 'a'
            // (0x61) gives 0xFF41 ａ.
            const QChar fc(char16_t(c - u'A' + 0xFF21));
            AddEdit(edits, i, i + 1, QStringView(&fc, 1));
        }
    }
}

QString ApplyEdits(QStringView text, const QList<Edit>& edits)
{
    // The text between edits is copied as it was. The edits must be sorted and must not overlap,
    // as FindEdits gives them.
    QString out;
    out.reserve(text.size() + 16);
    qsizetype prev = 0;
    for (const Edit& e : edits) {
        out += text.sliced(prev, e.first - prev);
        out += e.with;
        prev = e.last;
    }
    out += text.sliced(prev);
    return out;
}

// A Shift_JIS line as one character per unit, with where each unit starts (and the end).
void SjisUnits(QByteArrayView bytes, QString* text, QList<qsizetype>* starts)
{
    starts->clear();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        starts->append(i);
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A lead byte (IsSjisLeadByte) with a valid second byte makes a two-byte unit; anything
        // else, including a lead byte at the line's end, is one byte.
        i += IsSjisLeadByte(b) && i + 1 < n && IsSjisTrail(static_cast<unsigned char>(bytes[i + 1])) ? 2 : 1;
    }
    starts->append(n);
    *text = FromSjis(bytes);
    const qsizetype units = starts->size() - 1;
    // Fast path: the whole line decoded to exactly one character per unit.
    if (text->size() == units)
        return;
    // Otherwise each unit is decoded alone, and one that does not give a single character becomes
    // U+FFFD. Text index u then always matches bytes starts[u] to starts[u+1].
    text->resize(units);
    for (qsizetype u = 0; u < units; ++u) {
        const QString c = FromSjis(bytes.sliced(starts->at(u), starts->at(u + 1) - starts->at(u)));
        (*text)[u] = c.size() == 1 ? c[0] : QChar(QChar::ReplacementCharacter);
    }
}

class Output {
public:
    // Writes collect in a buffer that goes to the device once it reaches 1 MiB.
    explicit Output(QIODevice& device) : device_(device) { buffer_.reserve(kFlush + (64 << 10)); }
    void Write(QByteArrayView bytes)
    {
        buffer_.append(bytes);
        if (buffer_.size() >= kFlush)
            Flush();
    }
    void Flush()
    {
        if (buffer_.isEmpty())
            return;
        // A short write is raised as a file error when the device is a file, else as DiskFull.
        if (device_.write(buffer_) != buffer_.size()) {
            if (auto* f = qobject_cast<QFileDevice*>(&device_))
                ThrowFileError(*f, Err::DiskFull);
            throw RuntimeError(Err::DiskFull);
        }
        buffer_.clear();
    }

private:
    static constexpr qsizetype kFlush = 1 << 20;
    QIODevice& device_;
    QByteArray buffer_;
};

QString WithCrLf(const QString& line)
{
    // Adds CR LF unless the text already ends with it, so each log part ends its own line.
    return line.endsWith(QLatin1String("\r\n")) ? line : line + QStringLiteral("\r\n");
}

}  // namespace

char16_t FullWidthKana(char16_t c, char16_t mark, bool* used)
{
    *used = false;
    // ﾞ and ﾟ themselves fall outside this range, so a mark with nothing to join is left as it is.
    if (c < 0xFF66 || c > 0xFF9D)
        return 0;
    const char16_t full = kKana[c - 0xFF66];
    if (mark == kVoicedMark) {
        // ウ, カ…コ, サ…ソ, タ…ト, ハ…ホ: the voiced form is the next code.
        if (full == u'ウ') {
            *used = true;
            return u'ヴ';
        }
        // ｶﾞ gives カ (U+30AB) + 1 = ガ (U+30AC). ッ lies inside カ…ド but has no voiced form.
        if ((full >= u'カ' && full <= u'ド' && full != u'ッ') || (full >= u'ハ' && full <= u'ホ')) {
            *used = true;
            return char16_t(full + 1);
        }
    } else if (mark == kSemiVoicedMark && full >= u'ハ' && full <= u'ホ') {
        *used = true;
        // ﾊﾟ gives ハ (U+30CF) + 2 = パ (U+30D1).
        return char16_t(full + 2);
    }
    return full;
}

QString ReplaceText(QStringView text, int mode, const QString& from, const QString& to)
{
    QList<Edit> edits;
    FindEdits(text, mode, from, to, edits);
    // With no edits the text comes back unchanged, as a copy.
    return edits.isEmpty() ? text.toString() : ApplyEdits(text, edits);
}

LineReplacer::LineReplacer(int mode, QString from, QString to)
    : mode_(mode), from_(std::move(from)), to_(std::move(to))
{
    // The Shift_JIS path searches the decoded line for this folded form rather than for from_
    // itself.
    fromSjis_ = FoldToSjisTwins(from_);
    toSjis_ = ToSjis(to_);
    // True when the replacement comes back unchanged after encoding to Shift_JIS and decoding
    // again.
    toFitsSjis_ = FromSjis(toSjis_) == to_;
    toUtf16_ = ToUtf16Le(to_);
    // ASCII comes only from ASCII bytes, so a line can match only when it holds the search
    // text's longest ASCII run as bytes.
    qsizetype bestStart = 0, bestLength = 0;
    // Picks the longest ASCII run of the search text; for "abc漢de" it is "abc". On a tie the
    // earlier run stays, since only a longer run replaces it.
    for (qsizetype i = 0; i < from_.size();) {
        if (from_[i].unicode() >= 0x80) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < from_.size() && from_[j].unicode() < 0x80)
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    fromAscii_ = from_.mid(bestStart, bestLength).toLatin1();
}

bool LineReplacer::Replace(QByteArrayView line, bool utf16, QByteArray* out) const
{
    if (mode_ == ReplaceMode::String && from_.isEmpty())
        return false;
    if (utf16) {
        // An odd trailing byte is not decoded; it is appended unchanged after the last edit.
        const qsizetype even = line.size() & ~qsizetype(1);
        const QString text = FromUtf16Le(line.first(even));
        QList<Edit> edits;
        FindEdits(text, mode_, from_, to_, edits);
        if (edits.isEmpty())
            return false;
        QByteArray bytes;
        bytes.reserve(line.size() + 16);
        qsizetype prev = 0;
        for (const Edit& e : edits) {
            // Unit indexes are doubled into byte offsets, since each UTF-16 LE unit is two bytes.
            bytes.append(line.sliced(prev * 2, (e.first - prev) * 2));
            bytes.append(mode_ == ReplaceMode::String ? toUtf16_ : ToUtf16Le(e.with));
            prev = e.last;
        }
        bytes.append(line.sliced(prev * 2));  // with an odd last byte as it was
        // A replacement equal to what it replaces does not count as a change.
        if (QByteArrayView(bytes) == line)
            return false;
        *out = std::move(bytes);
        return true;
    }

    // Lines that cannot change go out without decoding.
    if (mode_ == ReplaceMode::String) {
        // With no ASCII in the search text there is no byte prefilter and every line is decoded.
        if (!fromAscii_.isEmpty() && line.indexOf(fromAscii_) < 0)
            return false;
    } else {
        bool candidate = false;
        for (char ch : line) {
            const auto b = static_cast<unsigned char>(ch);
            // Bytes 0xA6–0xDD are ｦ…ﾝ as single bytes. A second byte of a two-byte character can
            // match too, so this only picks lines to decode.
            if (mode_ == ReplaceMode::Kana ? (b >= 0xA6 && b <= 0xDD)
                                           : ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))) {
                candidate = true;
                break;
            }
        }
        if (!candidate)
            return false;
    }

    QString text;
    QList<qsizetype> starts;
    SjisUnits(line, &text, &starts);
    QList<Edit> edits;
    FindEdits(text, mode_, fromSjis_, to_, edits);
    if (edits.isEmpty())
        return false;
    QByteArray bytes;
    bytes.reserve(line.size() + 16);
    qsizetype prev = 0;
    for (const Edit& e : edits) {
        // starts turns unit indexes into byte offsets, so the bytes between edits are copied
        // exactly as read.
        bytes.append(line.sliced(starts[prev], starts[e.first] - starts[prev]));
        bytes.append(mode_ == ReplaceMode::String ? toSjis_ : ToSjis(e.with));
        prev = e.last;
    }
    bytes.append(line.sliced(starts[prev]));
    if (QByteArrayView(bytes) == line)
        return false;
    *out = std::move(bytes);
    return true;
}

bool LineReplacer::ReplacementFits(const TextForm& form) const
{
    // The UTF forms can write any character, and the kana and letter modes are not checked here;
    // only a literal replacement in another code is tested.
    if (form.IsUtf16() || form.IsUtf8() || mode_ != ReplaceMode::String)
        return true;
    if (form.encoding == TextEncoding::ShiftJis)
        return toFitsSjis_;
    // Other codes: the replacement must come back unchanged after encoding and decoding.
    return DecodeText(form, EncodeText(form, to_)) == to_;
}

bool LineReplacer::Replace(QByteArrayView line, const TextForm& form, QByteArray* out, bool* unkept) const
{
    *unkept = false;
    // Shift_JIS and UTF-16 use the byte-mapping overload above; unkept stays false for them.
    if (form.encoding == TextEncoding::ShiftJis || form.IsUtf16())
        return Replace(line, form.IsUtf16(), out);
    if (mode_ == ReplaceMode::String && from_.isEmpty())
        return false;
    // ASCII is ASCII in every one of these codes but ISO-2022-JP's two-byte state.
    if (mode_ == ReplaceMode::String && form.encoding != TextEncoding::Iso2022Jp && !fromAscii_.isEmpty() &&
        line.indexOf(fromAscii_) < 0)
        return false;
    const QString text = DecodeText(form, line);
    QList<Edit> edits;
    FindEdits(text, mode_, from_, to_, edits);
    if (edits.isEmpty())
        return false;
    QByteArray bytes;
    if (form.IsUtf8()) {
        // Where each unit of the text starts in the line: a character's sequence, or one byte
        // of an invalid sequence (which decodes to one U+FFFD).
        QList<qsizetype> starts;
        starts.reserve(text.size() + 1);
        qsizetype b = 0;
        // Each unit's byte length is worked out from the character. For "aé" the starts are 0, 1
        // and 3.
        for (qsizetype i = 0; i < text.size(); ++i) {
            starts.append(b);
            const char16_t c = text[i].unicode();
            if (c < 0x80)
                b += 1;
            else if (c == 0xFFFD)
                b += b < line.size() && line.sliced(b).startsWith("\xEF\xBF\xBD") ? 3 : 1;
            else if (QChar::isHighSurrogate(c))
                b += 4;
            else if (QChar::isLowSurrogate(c))
                b += 0;  // counted with its high half
            else
                b += c < 0x800 ? 2 : 3;
        }
        // Clamped because the width given to an invalid sequence can reach past the line's end.
        starts.append(std::min<qsizetype>(b, line.size()));
        bytes.reserve(line.size() + 16);
        qsizetype prev = 0;
        for (const Edit& e : edits) {
            bytes.append(line.sliced(starts[prev], starts[e.first] - starts[prev]));
            bytes.append(e.with.toUtf8());
            prev = e.last;
        }
        bytes.append(line.sliced(starts[prev]));
    } else {
        // A line that does not re-encode to its own bytes cannot be rewritten safely. The caller
        // then leaves the whole file unchanged.
        if (EncodeText(form, text) != line) {
            *unkept = true;
            return false;
        }
        bytes = EncodeText(form, ApplyEdits(text, edits));
    }
    if (QByteArrayView(bytes) == line)
        return false;
    *out = std::move(bytes);
    return true;
}

void ReplaceLog::Emit(const QString& text)
{
    if (text.isEmpty())
        return;
    // length_ counts all text emitted so far and decides when entries start being held.
    length_ += text.size();
    if (sink_)
        sink_(text);
}

void ReplaceLog::BeginFile(const QString& name)
{
    // Held entries of the previous file are released before the new file's heading.
    EndFile();
    Emit(QStringLiteral("--- ") + name + QStringLiteral("--------------\r\n"));
}

void ReplaceLog::Changed(int64_t lineNumber, const QString& before, const QString& after)
{
    // The line number is padded to three digits: 7 becomes "007", while 1234 stays as it is.
    const QString entry = QString::number(lineNumber).rightJustified(3, u'0') + QStringLiteral(":\r\n") +
                          QStringLiteral(u"前:") + WithCrLf(before) + QStringLiteral(u"後:") + WithCrLf(after);
    // Past kReplaceLogLimit, and for as long as anything is held, entries are held until EndFile,
    // so their order is kept.
    if (length_ > kReplaceLogLimit || !held_.isEmpty())
        held_ += entry;
    else
        Emit(entry);
}

void ReplaceLog::Note(const QString& text)
{
    // A note joins the held text when there is some, so it stays after the entries it follows.
    if (!held_.isEmpty())
        held_ += WithCrLf(text);
    else
        Emit(WithCrLf(text));
}

void ReplaceLog::EndFile()
{
    // held_ is emptied before emitting, so the entries are not held again.
    QString held;
    held.swap(held_);
    Emit(held);
}

void ReplaceLog::Finish()
{
    EndFile();
    Emit(QStringLiteral(u"--- 終了-----------------\r\n"));
}

FileReplaceResult ReplaceInFile(AppState& state, const QString& path, const LineReplacer& replacer,
                                ReplaceLog& log, const ReplaceStep& step, RewriteBatch* batch)
{
    FileReplaceResult result;
    bool cancelled = false;
    bool unwritable = false;
    const RewriteResult rewrite = RewriteFile(
        state, path,
        [&](QIODevice& device) -> bool {
            std::unique_ptr<FileLines> lines;
            try {
                lines = std::make_unique<FileLines>(path, FileLines::Cut::Pieces, DetectsTextForm(state.settings));
            } catch (const RuntimeError& e) {
                result.error = e;
                return false;
            }
            const TextForm form = lines->Form();
            const bool utf16 = form.IsUtf16();
            Output out(device);
            // The byte-order mark as it was.
            if (utf16)
                out.Write("\xFF\xFE");
            else if (form.bom && lines->Size() >= 3)
                out.Write("\xEF\xBB\xBF");
            // The log shows a line without the line end the form does not store as CR LF.
            const auto logText = [&](QByteArrayView bytes) {
                if (form.IsLiteral())
                    return FileLineText(bytes, utf16, 0);
                return DecodeText(form, bytes.first(LineEndStart(bytes, form)));
            };
            QByteArray changed;
            QByteArrayView line;
            for (;;) {
                try {
                    if (!lines->Next(&line))
                        break;
                } catch (const RuntimeError& e) {
                    result.error = e;
                    return false;
                }
                bool unkept = false;
                if (replacer.Replace(line, form, &changed, &unkept)) {
                    // One changed line whose replacement this form cannot hold abandons the whole
                    // file. For Shift_JIS the reason stays empty and OutcomeNote supplies its own
                    // text.
                    if (!replacer.ReplacementFits(form)) {
                        unwritable = true;
                        if (form.encoding != TextEncoding::ShiftJis)
                            result.reason = QStringLiteral(u"※ 置換後の文字列に ") + EncodingName(form) +
                                            QStringLiteral(u" で書けない文字があるため、変更していません。");
                        return false;
                    }
                    ++result.changedLines;
                    log.Changed(lines->LineNumber(), logText(line), logText(changed));
                    out.Write(changed);
                } else if (unkept) {
                    unwritable = true;
                    result.reason = QStringLiteral(u"※ ") + QString::number(lines->LineNumber()) +
                                    QStringLiteral(u" 行目が ") + EncodingName(form) +
                                    QStringLiteral(u" として書き戻せないため、変更していません。");
                    return false;
                } else {
                    out.Write(line);
                }
                // The step is asked every kReplaceStepLines lines with bytes read and the file
                // size; false abandons the file.
                if (lines->LineNumber() % kReplaceStepLines == 0 && step &&
                    !step(lines->Position(), lines->Size())) {
                    cancelled = true;
                    return false;
                }
            }
            out.Flush();
            // A file with no changed line returns false, so it is kept and counts as Unchanged.
            return result.changedLines > 0;
        },
        &result.reason, batch);

    switch (rewrite) {
    case RewriteResult::Replaced: result.outcome = FileReplaceOutcome::Replaced; break;
    case RewriteResult::Refused: result.outcome = FileReplaceOutcome::Refused; break;
    case RewriteResult::Kept:
        // Priority for a kept file: read error, then cancel, then unwritable, else unchanged.
        result.outcome = result.error     ? FileReplaceOutcome::ReadFailed
                         : cancelled      ? FileReplaceOutcome::Cancelled
                         : unwritable     ? FileReplaceOutcome::Unwritable
                                          : FileReplaceOutcome::Unchanged;
        break;
    }
    return result;
}

ReplaceRun::ReplaceRun(AppState& state, std::function<void(const QString&)> sink)
    : state_(state), sink_(std::move(sink)), batch_(state), log_([this](const QString& text) { Hold(text); })
{
}

void ReplaceRun::Hold(const QString& text)
{
    // Text passes straight to the sink only when no rewrite waits and nothing is held, which keeps
    // the output in order.
    if (batch_.Waiting() == 0 && held_.isEmpty()) {
        if (sink_)
            sink_(text);
    } else {
        held_ += text;
    }
}

bool ReplaceRun::FileDone()
{
    // One end offset of held_ is recorded for each waiting file, marking where that file's log
    // ends.
    while (waitingEnds_.size() < batch_.Waiting())
        waitingEnds_.append(held_.size());
    // The batch is committed only when it is full; until then the file just waits.
    return !batch_.Full() || Commit();
}

bool ReplaceRun::Commit()
{
    while (waitingEnds_.size() < batch_.Waiting())
        waitingEnds_.append(held_.size());
    qsizetype placed = 0;
    try {
        batch_.Commit(&placed);
    } catch (const RuntimeError& e) {
        // The log up to the end of the failed file's own, then its note.
        QString out = held_.left(waitingEnds_.value(placed, held_.size()));
        held_.clear();
        waitingEnds_.clear();
        if (sink_)
            sink_(out);
        log_.Note(QStringLiteral(u"※ ") + e.Description() + QStringLiteral(u"（変更していません）"));
        ReportError(state_, e, 0);
        return false;
    }
    QString out;
    out.swap(held_);
    waitingEnds_.clear();
    if (sink_ && !out.isEmpty())
        sink_(out);
    return true;
}

QString OutcomeNote(const FileReplaceResult& result)
{
    switch (result.outcome) {
    case FileReplaceOutcome::Replaced:
    // Replaced and Unchanged need no note.
    case FileReplaceOutcome::Unchanged: return {};
    case FileReplaceOutcome::Cancelled:
        return QStringLiteral(u"※ 中止しました。このファイルは変更していません。");
    case FileReplaceOutcome::Refused:
        return QStringLiteral(u"※ ") + result.reason + QStringLiteral(u"（変更していません）");
    case FileReplaceOutcome::Unwritable:
        // The reason set by ReplaceInFile is used when there is one; otherwise the Shift_JIS
        // message.
        if (!result.reason.isEmpty())
            return result.reason;
        return QStringLiteral(u"※ 置換後の文字列に Shift_JIS で書けない文字があるため、変更していません。");
    case FileReplaceOutcome::ReadFailed:
        // The error's description and number are shown when an error was kept.
        return QStringLiteral(u"※ 読み込めません: ") +
               (result.error ? result.error->Description() + QStringLiteral(" (") +
                                   QString::number(result.error->Number()) + QStringLiteral(")")
                             : QString()) +
               QStringLiteral(u"（変更していません）");
    }
    return {};
}

}  // namespace kolbran
