#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kolbran {

// The system code page: Shift_JIS as Windows writes it (Windows-31J, CP932).
// The only place where text turns into Shift_JIS bytes and back.

// Unmappable characters become "?", like the system conversion. 〜 − ‖ ¢ £ ¬ (U+301C,
// U+2212, U+2016, U+00A2, U+00A3, U+00AC), which input methods type, are written as their
// full-width twins (81 60, 81 7C, 81 61, 81 91, 81 92, 81 CA), as iconv and Windows do.
QByteArray ToSjis(QStringView text);
// The same, counting in `unmappable` the characters written as "?".
QByteArray ToSjis(QStringView text, qsizetype* unmappable);
// `text` with those six characters replaced by the full-width twins that Shift_JIS bytes
// decode to (U+FF5E, U+FF0D, U+2225, U+FFE0, U+FFE1, U+FFE2): what a search of Shift_JIS
// text looks for, so that 〜 typed by the user finds 81 60.
QString FoldToSjisTwins(QStringView text);
// Invalid byte sequences become replacement characters.
QString FromSjis(QByteArrayView bytes);
// Bytes the text takes in Shift_JIS.
qsizetype SjisLength(QStringView text);
// The characters FromSjis makes of `bytes`: one per lead byte (81..9F, E0..FC) with a valid
// trail byte (40..7E, 80..FC) after it, one per other byte.
qsizetype SjisCharCount(QByteArrayView bytes);

// The first byte of a double-byte Shift_JIS character: 81..9F, E0..FC.
constexpr bool IsSjisLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// A byte that makes a pair with a lead byte before it: 40..7E, 80..FC. A lead byte and such
// a byte are one unit, which FromSjis turns into one character.
constexpr bool IsSjisTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
// Half-width katakana and their punctuation, A1..DF (single bytes).
constexpr bool IsSjisKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// UTF-16LE bytes to text and back (documents that start with FF FE).
QString FromUtf16Le(QByteArrayView bytes);
QByteArray ToUtf16Le(QStringView text);

}  // namespace kolbran
