/*
 * Builds the text and line numbers of one viewer screen, choosing by mode: line-input reading, a
 * per-line read for printing, per-line conversion for the other display codes, or one read of the
 * whole block of lines. Line ends become CR LF where the text box needs them. The scroll helpers
 * map a scroll bar capped at 32,767 onto the top lines of longer documents.
 */
#include "viewer/ScreenText.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/JapaneseCodes.h"
#include "core/Numbers.h"
#include "viewer/LineLoader.h"
#include "viewer/TextLineReader.h"

#include <algorithm>

namespace kolbran {

namespace {

// Highest scroll bar value; a document with more possible top lines is scaled onto it.
constexpr int64_t kScrollLimit = 32767;

// The text box ends its rows at CR LF: an LF or CR line end becomes one, and what is left
// of the other is data.
QString WithCrLfLineEnds(const QString& text, LineEnd lineEnd)
{
    if (lineEnd == LineEnd::CrLf)
        return text;
    // With LF ends "a\nb" becomes "a\r\nb"; with CR ends an LF stays as it is.
    const QChar end = lineEnd == LineEnd::Lf ? u'\n' : u'\r';
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (QChar c : text) {
        if (c == end)
            out += QStringLiteral("\r\n");
        else
            out += c;
    }
    return out;
}

QString StandardBlock(AppState& state, int64_t top, int lines)
{
    const OpenDocument& doc = state.doc;
    const FileOffset start = GetLineStart(state, top);
    const int64_t endLine = std::min<int64_t>(top + lines, int64_t(doc.LineCount) + 1);
    const int64_t length = GetLineStart(state, endLine) - start;
    QByteArray bytes = ReadDocumentBytes(state, start, length);
    if (endLine != int64_t(doc.LineCount) + 1) {
        // The bottom line's own line end is not shown (a split piece of a long line has none).
        const QByteArray terminator = LineTerminator(doc.Form);
        if (bytes.endsWith(terminator))
            bytes.chop(terminator.size());
    }
    if (doc.IsUtf16)
        return FromUtf16Le(bytes);
    if (doc.Form.IsLiteral())
        return FromSjis(bytes);
    return WithCrLfLineEnds(doc.Form.IsUtf8() ? FromUtf8Strict(bytes) : FromSjis(bytes),
                            doc.Form.lineEnd);
}

QString LineInputBlock(AppState& state, int64_t top, int lines)
{
    OpenDocument& doc = state.doc;
    TextLineReader reader(*doc.File, GetLineStart(state, top));
    QByteArray bytes;
    QByteArray line;
    // Each line the reader returns gets CR LF; the screen has fewer rows when the file ends or
    // ReadLine fails first.
    for (int n = 0; n < lines && !reader.AtEnd(); ++n) {
        if (!reader.ReadLine(&line))
            break;
        bytes += line;
        bytes += "\r\n";
    }
    return FromSjis(bytes);
}

}  // namespace

ScreenContent BuildScreenText(AppState& state, const ScreenRequest& request)
{
    OpenDocument& doc = state.doc;
    ScreenContent screen;
    screen.topLine = std::max<int64_t>(request.topLine, 1);
    const int lines = std::max(request.linesPerScreen, 1);
    const int64_t top = screen.topLine;
    const int64_t last = top + lines - 1;
    if (!doc.HasFile())
        return screen;

    // Numbers only for lines that exist, so a screen below the last line has fewer numbers than
    // rows.
    if (request.lineNumbers)
        for (int64_t i = top; i <= last && i <= doc.LineCount; ++i)
            screen.lineNumbers.append(FormatLineNumber(i));

    if (doc.LineInputMode) {
        screen.text = LineInputBlock(state, top, lines);
    } else if (request.printRun) {
        for (int64_t i = top; i <= last && i <= doc.LineCount; ++i) {
            ReadLine(state, i);
            // The whole buffer minus its last character is used here, not LineLength; nothing is
            // cut from an empty buffer.
            screen.text += QStringView(doc.LineBuffer).chopped(std::min<qsizetype>(1, doc.LineBuffer.size()));
        }
    } else if (doc.DisplayCode != DisplayCode::Standard && !doc.IsUtf16 && !doc.Form.IsUtf8()) {
        for (int64_t i = top; i <= last && i <= doc.LineCount; ++i) {
            ReadLine(state, i);
            screen.text += QStringView(doc.LineBuffer).left(doc.LineLength);
        }
        // Outside the literal form the rows' LF or CR ends become the CR LF the text box ends rows
        // at.
        if (!doc.Form.IsLiteral())
            screen.text = WithCrLfLineEnds(screen.text, doc.Form.lineEnd);
    } else {
        screen.text = StandardBlock(state, top, lines);
    }
    return screen;
}

ScreenContent BuildCurrentScreen(AppState& state)
{
    ScreenRequest request;
    request.topLine = state.doc.TopLine;
    request.linesPerScreen = state.settings.LinesPerScreen > 0 ? state.settings.LinesPerScreen : 32;
    request.lineNumbers = state.settings.LineNumbersVisible;
    return BuildScreenText(state, request);
}

int64_t PossibleTopLines(int64_t lineCount, int linesPerScreen)
{
    // Lines that can be at the top with a full screen below: 100 lines at 32 per screen give 69;
    // zero or less for a document shorter than a screen.
    return lineCount - (linesPerScreen - 1);
}

int ScrollMaximum(int64_t lineCount, int linesPerScreen)
{
    return int(std::clamp<int64_t>(PossibleTopLines(lineCount, linesPerScreen), 1, kScrollLimit));
}

int64_t ScrollValueToTopLine(int64_t value, int64_t lineCount, int linesPerScreen)
{
    const int64_t p = PossibleTopLines(lineCount, linesPerScreen);
    if (p <= kScrollLimit)
        return value;
    return IntFloor(double(value - 1) * double(p) / double(kScrollLimit)) + 1;
}

}  // namespace kolbran
