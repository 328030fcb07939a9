#include "viewer/LineRange.h"

#include "core/AppState.h"
#include "core/CodePage.h"
#include "core/JapaneseCodes.h"
#include "core/Numbers.h"
#include "core/TextForm.h"
#include "viewer/LineLoader.h"
#include "viewer/Transforms.h"

#include <algorithm>
#include <new>

namespace kolbran {

namespace {

// 1-based position just past the first LF at or after the 1-based position `from`; 1
// when there is none.
qsizetype AfterLf(const QString& text, qsizetype from)
{
    const qsizetype at = text.indexOf(u'\n', std::max<qsizetype>(from - 1, 0));
    return at < 0 ? 1 : at + 2;
}

}  // namespace

SelectionLines LinesFromSelection(const QString& text, int selStart, int selLength, int64_t topLine,
                                  LineNumber lineCount)
{
    SelectionLines r;
    r.selStart = selStart;
    r.selLength = selLength;
    qsizetype a = qsizetype(selStart) + 1;
    int64_t i = topLine;
    qsizetype b = 1;
    for (;;) {
        if (i > lineCount)
            break;
        const qsizetype d = AfterLf(text, b);
        if (a < d) {
            a = qsizetype(selStart) + 1 + selLength;
            r.selStart = int(b - 1);
            break;
        }
        if (d == 1) {
            r.selStart = int(b - 1);
            break;
        }
        ++i;
        b = d;
    }
    r.startLine = LineNumber(i);
    while (i <= lineCount) {
        b = AfterLf(text, b);
        if (b < a) {
            if (b == 1) {
                r.selLength = int(text.size());
                break;
            }
            ++i;
        } else {
            r.selLength = int(b - r.selStart - 1);
            break;
        }
    }
    r.endLine = LineNumber(i);
    return r;
}

RangeBars SetUpRangeBars(int lineRangeMode, LineNumber startLine, LineNumber endLine, LineNumber lineCount)
{
    RangeBars r;
    r.rangeSpan = lineRangeMode == 0 ? 4096 : 32767;
    r.rangeBase = LineNumber(std::max<qint64>(1, RoundHalfEven(double(startLine) - r.rangeSpan / 2.0)));
    r.maximum = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(r.rangeBase) + r.rangeSpan, lineCount) - r.rangeBase));
    r.startPosition = int(std::clamp<int64_t>(int64_t(startLine) - r.rangeBase, 0, r.maximum));
    r.endMinimum = r.startPosition;
    r.endPosition = int(std::clamp<int64_t>(int64_t(endLine) - r.rangeBase, r.endMinimum, r.maximum));
    return r;
}

namespace {

// true when lines are read as ISO-2022-JP in the document's own form: a piece of a line
// the chunk rules cut then starts in the shift state the piece before left.
bool CarriesShiftState(const OpenDocument& doc)
{
    return !doc.IsUtf16 && !doc.Form.IsLiteral() && !doc.Form.IsUtf8() &&
           doc.DisplayCode == DisplayCode::Iso2022Jp;
}

// The text of one line's bytes (its line end included) as the copy takes it; an ISO-2022-JP
// piece starts in the shift state `isoState`.
QString LineTextOf(const AppState& state, QByteArrayView bytes, uint8_t isoState = 0)
{
    const OpenDocument& doc = state.doc;
    if (doc.IsUtf16)
        return FromUtf16Le(bytes);
    if (doc.Form.IsUtf8())
        return FromUtf8Strict(bytes);
    if (doc.DisplayCode == DisplayCode::Standard)
        return FromSjis(bytes);
    // A document read in its own form converts the line whole, line end included.
    if (!doc.Form.IsLiteral() &&
        (doc.DisplayCode == DisplayCode::EucJp || doc.DisplayCode == DisplayCode::Iso2022Jp))
        return DecodeText(ReadingForm(doc), bytes, isoState);
    const bool crlf = bytes.endsWith("\r\n");
    QByteArray converted = ConvertLineContent(doc.DisplayCode, bytes.chopped(crlf ? 2 : 0));
    if (crlf)
        converted += "\r\n";
    return FromSjis(converted);
}

constexpr int64_t kCollectBlock = 1 << 20;  // bytes read at once by the copy

}  // namespace

QString DocumentLineText(const AppState& state, LineNumber n)
{
    if (n < 1 || n > state.doc.LineCount)
        return {};
    const FileOffset start = GetLineStart(state, n);
    return LineTextOf(state,
                      ReadDocumentBytes(state, start, GetLineStart(state, int64_t(n) + 1) - start),
                      CarriesShiftState(state.doc) ? Iso2022StateAtLine(state, n) : 0);
}

LineText CollectLineText(const AppState& state, LineNumber first, LineNumber last, qsizetype limit)
{
    LineText r;
    const LineNumber end = std::min(last, state.doc.LineCount);
    LineNumber n = std::max<LineNumber>(first, 1);
    const bool carry = CarriesShiftState(state.doc);
    const QByteArray terminator = LineTerminator(state.doc.Form);
    uint8_t isoState = carry && n <= end ? Iso2022StateAtLine(state, n) : 0;
    while (n <= end) {
        // One read for as many whole lines as fit in a block (at least one line).
        const FileOffset base = GetLineStart(state, n);
        LineNumber upto = n;
        while (upto < end && GetLineStart(state, int64_t(upto) + 2) - base <= kCollectBlock)
            ++upto;
        try {
            const QByteArray bytes = ReadDocumentBytes(state, base, GetLineStart(state, int64_t(upto) + 1) - base);
            for (; n <= upto; ++n) {
                const qsizetype from = std::min(qsizetype(GetLineStart(state, n) - base), bytes.size());
                const qsizetype to = std::min(qsizetype(GetLineStart(state, int64_t(n) + 1) - base), bytes.size());
                const QByteArrayView piece =
                    QByteArrayView(bytes).sliced(from, std::max<qsizetype>(0, to - from));
                const QString line = LineTextOf(state, piece, isoState);
                if (carry)
                    isoState = piece.endsWith(terminator) ? 0 : Iso2022StateAfter(piece, isoState);
                if (r.text.size() + line.size() > limit) {
                    r.stoppedAt = n;
                    return r;
                }
                r.text += line;
            }
        } catch (const std::bad_alloc&) {
            r.stoppedAt = n;
            return r;
        }
    }
    return r;
}

}  // namespace kolbran
