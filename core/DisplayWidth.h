#pragma once

// How wide text is on screen and in fixed-width listings, in display columns of a
// fixed-pitch Japanese font. A character Shift_JIS holds takes as many columns as it takes
// bytes there (1 or 2), the measure the program has always used, so that Shift_JIS text
// lays out as before; any other character takes 2 when it is wide (East Asian Wide or
// Fullwidth: Hangul, the CJK extensions, most emoji), 0 when it joins the character before
// it (a combining mark, a format character such as U+200D), and 1 otherwise.

#include <QStringView>

#include <cstdint>

namespace kolbran {

int CharColumns(char32_t u);

// The columns of a text; a surrogate pair is one character (a lone surrogate takes 1).
int TextColumns(QStringView text);

// The character at `i` of `text`: its code units (2 for a surrogate pair, else 1) and code
// point.
inline qsizetype CharUnitsAt(QStringView text, qsizetype i, char32_t* u)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *u = QChar::surrogateToUcs4(c, text[i + 1].unicode());
        return 2;
    }
    *u = c;
    return 1;
}

// Calls f(begin, size, columns) for each piece of `text` that a cut must keep whole: a
// character together with the zero-width characters after it.
template <typename F> void ForEachColumnPiece(QStringView text, F&& f)
{
    qsizetype begin = 0, size = 0;
    int columns = 0;
    for (qsizetype i = 0; i < text.size();) {
        char32_t u;
        const qsizetype n = CharUnitsAt(text, i, &u);
        const int w = u < 0x80 ? 1 : CharColumns(u);
        if (w == 0 && size > 0) {
            size += n;
        } else {
            if (size > 0)
                f(begin, size, columns);
            begin = i;
            size = n;
            columns = w;
        }
        i += n;
    }
    if (size > 0)
        f(begin, size, columns);
}

}  // namespace kolbran
