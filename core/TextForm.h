#pragma once

// The text form of a document: its encoding and its line end, decided once when the file is
// opened. Every reader and writer of text files asks this module how to find a line end,
// where a line too long for a chunk may be cut, and how a line's bytes become text and back;
// nobody keeps a second detector or line reader.
//
// How a tool reads and writes a file's lines:
//   TextForm form = ReadTextForm(file, DetectsTextForm(state.settings));
//   ... a line starts at FirstLineStart(form) (0-based) ...
//   ChunkEnd end = ChunkLineEnd(form, p, c);         // bytes of up to 4,096 at a line start
//   QString text = DecodeText(form, lineBytes);      // line end included, as stored
//   QByteArray out = EncodeText(form, text) + LineTerminator(form);
// In literal mode (detection off) the form is Shift_JIS or UTF-16 with CR LF: the rules of
// the program as it always was.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

class QIODevice;

namespace kolbran {

struct ViewerSettings;

enum class TextEncoding : uint8_t { ShiftJis, Utf16Le, Utf8, EucJp, Iso2022Jp };
enum class LineEnd : uint8_t { CrLf, Lf, Cr };

struct TextForm {
    TextEncoding encoding = TextEncoding::ShiftJis;
    LineEnd lineEnd = LineEnd::CrLf;
    bool bom = false;          // UTF-8 that starts with EF BB BF (UTF-16 always has FF FE)
    bool lineEndSeen = true;   // false: the sample held no line end (CR LF is used)

    bool IsUtf16() const { return encoding == TextEncoding::Utf16Le; }
    bool IsUtf8() const { return encoding == TextEncoding::Utf8; }
    // Shift_JIS with CR LF, or UTF-16: the forms the program has always read.
    bool IsLiteral() const
    {
        return (encoding == TextEncoding::ShiftJis || encoding == TextEncoding::Utf16Le) &&
               lineEnd == LineEnd::CrLf;
    }
    friend bool operator==(const TextForm&, const TextForm&) = default;
};

// Bytes looked at to decide a form: the byte-order mark and the first 64 KiB.
inline constexpr int64_t kFormSampleSize = 64 * 1024;

// The form of a document whose first bytes are `sample` (only the first kFormSampleSize
// bytes are looked at). In order: FF FE UTF-16; EF BB BF UTF-8; an ISO-2022-JP escape in a
// 7-bit sample; valid UTF-8 with a multi-byte sequence; EUC-JP that is not Shift_JIS or
// reads clearly better as EUC-JP; otherwise Shift_JIS. The line end is CR LF when the
// sample holds one, else LF, else CR, else CR LF with lineEndSeen false. UTF-16 keeps CR LF.
TextForm DetectTextForm(QByteArrayView sample);
// The form without detection: UTF-16 after FF FE, Shift_JIS otherwise, CR LF.
TextForm LiteralTextForm(QByteArrayView sample);
// Reads the sample from the start of `file` (one read of at most 64 KiB; the position is
// left where it was) and decides the form; `detect` false gives the literal form.
TextForm ReadTextForm(QIODevice& file, bool detect);
// The same for the file named `path`, opened as OpenFile opens it for reading (shared).
// Only a regular file is looked into (opening a FIFO would wait for a writer): anything
// else that exists throws RuntimeError 75, a file that cannot be opened OpenFile's error.
TextForm ReadTextForm(const QString& path, bool detect);

// The setting "文字コードと改行を自動判別する": on unless the user unchecked it. It is kept in
// the record's reserved bytes at 142 ("0" off, blank or anything else on), so that the
// settings files of a user who never unchecks it keep their bytes.
bool DetectsTextForm(const ViewerSettings& settings);
void SetDetectsTextForm(ViewerSettings& settings, bool on);

// The names `kolbran-tool detect` prints: "Shift_JIS", "UTF-8", "UTF-8 (BOM)", "UTF-16LE",
// "EUC-JP", "ISO-2022-JP"; and "CRLF", "LF", "CR", or "none" when no line end was seen.
QString EncodingName(const TextForm& form);
QString LineEndName(const TextForm& form);
// The display code a form is shown in: 1 for EUC-JP, 2 for ISO-2022-JP, otherwise 0.
int DisplayCodeForForm(const TextForm& form);

// The 0-based position of line 1: after the byte-order mark (2 for UTF-16, 3 for UTF-8
// with its mark), else 0.
int FirstLineStart(const TextForm& form);
// The line end's bytes in the file: CR LF (UTF-16: CR 00 LF 00), LF or CR.
QByteArray LineTerminator(const TextForm& form);
inline int TerminatorLength(const TextForm& form)
{
    return form.lineEnd != LineEnd::CrLf ? 1 : form.IsUtf16() ? 4 : 2;
}

// Where the line starting at a chunk ends, by the chunk rules of the index.
struct ChunkEnd {
    int64_t length;  // bytes up to the next line's start
    int terminator;  // the line end's bytes (TerminatorLength), 0 when the line is cut
    bool splitBack;  // the cut moves back one byte to keep a Shift_JIS character whole
};

// The chunk size of the line scan and of a line window.
inline constexpr int64_t kFormChunkSize = 4096;

// The line end within the chunk of `c` bytes at `p` (at most 4,096), CR LF form: CR LF
// (UTF-16: CR 00 LF 00). A CR that leaves no room for the rest of the sequence in the
// chunk ends the search there without a line end. A line longer than a chunk is cut at its
// end, never inside a double-byte character. The next line starts at length (length − 1
// with splitBack).
ChunkEnd ChunkLineEnd(const uint8_t* p, int64_t c, bool utf16);
// The same for any form. LF and CR forms end a line at their one byte. A full chunk
// without a line end is cut on a character boundary of the encoding: the Shift_JIS lead
// rule; UTF-8 steps back to the first byte of a sequence the chunk's end would split;
// EUC-JP and ISO-2022-JP to the first byte of a character or escape sequence, reading the
// chunk from its start (ISO-2022-JP in the shift state `*isoState`, which is updated to the
// state at the cut; pass the value 0 for a line's first chunk). The cut is given in length.
ChunkEnd ChunkLineEnd(const TextForm& form, const uint8_t* p, int64_t c, uint8_t* isoState = nullptr);

// The 0-based offset of the first line end of the form in [p, p + n) (the offset of its
// first byte), or -1. A CR LF form needs both bytes in the range.
int64_t FindLineEnd(const TextForm& form, const uint8_t* p, int64_t n);

// A line's bytes (line end included or not) as text in the form's encoding. Every byte that
// is no character of the encoding becomes one U+FFFD (Shift_JIS and UTF-16 as FromSjis and
// FromUtf16Le). ISO-2022-JP starts in the shift state `isoState` (0: ASCII; see
// Iso2022StateAfter for a piece of a line that was cut).
QString DecodeText(const TextForm& form, QByteArrayView bytes, uint8_t isoState = 0);
// Text to bytes of the form's encoding (no mark, the line ends in the text kept as they
// are). A character the encoding lacks becomes "?". ISO-2022-JP text ends in ASCII.
QByteArray EncodeText(const TextForm& form, QStringView text);

// UTF-8 bytes as text, one U+FFFD per byte that is not part of a valid sequence (overlong
// forms, encoded surrogates and values above U+10FFFF are invalid).
QString FromUtf8Strict(QByteArrayView bytes);
// The bytes of the valid UTF-8 sequence at the start of `bytes` (1 to 4), 0 when they start
// no valid sequence or the sequence is cut by their end.
int Utf8CharLength(QByteArrayView bytes);
// The ISO-2022-JP shift state after `bytes` read from the state `state`: 0 ASCII,
// 1 two-byte, 2 katakana.
uint8_t Iso2022StateAfter(QByteArrayView bytes, uint8_t state = 0);

}  // namespace kolbran
