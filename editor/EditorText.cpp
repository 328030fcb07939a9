/*
 * Builds the editor's text and its helpers. LoadEditRange reads a window of document lines around
 * an anchor into one string whose line ends are all CR LF. The box/model converters map that
 * string to a text box where a CR LF is one break and a lone CR or LF shows as its control
 * picture. The offset pair moves caret positions between the two forms, and FileTextFromModel
 * turns the model back into the document's own line end. The remaining functions supply the
 * search, palette, font and size values used by the editor's menus and lists.
 */
#include "editor/EditorText.h"

#include "core/AppState.h"
#include "core/RuntimeError.h"
#include "viewer/SearchScanner.h"
#include "viewer/SpliceLines.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kolbran {

int EditorLinesSetting(int value)
{
    return std::max(0, value);
}

EditRange LoadEditRange(const AppState& state, int64_t anchor, int before, int after, int maxChars)
{
    EditRange r;
    const int64_t count = state.doc.LineCount;
    // Kept within 1..LineCount (1 when the document is empty), so FirstLine never drops below 1.
    anchor = std::clamp<int64_t>(anchor, 1, std::max<int64_t>(1, count));
    r.AnchorLine = LineNumber(anchor);
    r.FirstLine = LineNumber(std::max<int64_t>(1, anchor - EditorLinesSetting(before)));
    r.LastLine = LineNumber(std::min<int64_t>(count, anchor + EditorLinesSetting(after)));
    if (count < 1 || r.LastLine < r.FirstLine)
        return r;
    if (!state.doc.HasFile())
        throw RuntimeError(Err::BadFileNameOrNumber, state.doc.DocumentName);
    try {
        QStringList lines = ReadRangeLines(state, r.FirstLine, r.LastLine);
        // The box breaks its rows at CR LF: a document's own LF or CR line end is shown so.
        if (state.doc.Form.lineEnd != LineEnd::CrLf) {
            const QChar end = state.doc.Form.lineEnd == LineEnd::Lf ? u'\n' : u'\r';
            for (QString& line : lines)
                if (line.endsWith(end)) {
                    line.chop(1);
                    line += QStringLiteral("\r\n");
                }
        }
        // Fewer lines read than asked means the file ended before LastLine.
        if (lines.size() != r.LastLine - r.FirstLine + 1)
            throw RuntimeError(Err::InputPastEnd, state.doc.DocumentName);
        int64_t caret = 0;
        qsizetype total = 0;
        qsizetype taken = 0;
        // Whole lines are taken while they fit. With maxChars 25 and lines of 10 characters, two
        // are taken (20) and LastLine becomes FirstLine + 1. A first line longer than maxChars
        // leaves taken 0 and LastLine FirstLine - 1.
        for (const QString& line : lines) {
            if (total + line.size() > maxChars)
                break;
            total += line.size();
            ++taken;
        }
        // The caret is the length of the lines before the anchor, measured after the line-end
        // change: with 10-character lines and the anchor one past FirstLine it is 10. It is
        // clamped below because the cut may drop the anchor line.
        for (qsizetype k = 1; k < lines.size() && r.FirstLine + k <= r.AnchorLine; ++k)
            caret += lines[k - 1].size();
        r.LastLine = LineNumber(r.FirstLine + taken - 1);
        r.Text.reserve(total);
        for (qsizetype k = 0; k < taken; ++k)
            r.Text += lines[k];
        r.CaretOffset = int(std::min<int64_t>(caret, r.Text.size()));
    } catch (const std::bad_alloc&) {
        throw RuntimeError(Err::OutOfMemory);
    }
    return r;
}

QString EditorCaption(int64_t first, int64_t last)
{
    return QStringLiteral(u"簡易エディタ <") + QString::number(first) + QStringLiteral(u"～") +
           QString::number(last) + QStringLiteral(u"行の編集>");
}

QString BoxTextFromModel(QStringView model)
{
    QString box;
    box.reserve(model.size());
    const qsizetype n = model.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = model[i];
        // A CR LF pair becomes one box break and both characters are consumed; any other CR or LF
        // is data and is shown by its picture.
        if (c == u'\r' && i + 1 < n && model[i + 1] == u'\n') {
            box += u'\n';
            ++i;
        } else if (c == u'\r') {
            box += QChar(0x240D);
        } else if (c == u'\n') {
            box += QChar(0x240A);
        } else {
            box += c;
        }
    }
    return box;
}

QString ModelTextFromBox(QStringView raw)
{
    QString model;
    model.reserve(raw.size() + raw.size() / 16);
    for (const QChar c : raw) {
        switch (c.unicode()) {
        case 0x2029:  // the box's paragraph break
        case u'\n': model += QStringLiteral("\r\n"); break;
        case 0x240D: model += u'\r'; break;
        case 0x240A: model += u'\n'; break;
        default: model += c; break;
        }
    }
    return model;
}

QString FileTextFromModel(QStringView model, const TextForm& form)
{
    QString text = model.toString();
    if (form.lineEnd == LineEnd::Lf)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    else if (form.lineEnd == LineEnd::Cr)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    return text;
}

int BoxOffsetFromModel(QStringView model, int modelOffset)
{
    modelOffset = std::clamp(modelOffset, 0, int(model.size()));
    // Each CR LF wholly before the offset is one box character. In "ab\r\ncd", model offset 5
    // gives 5 - 1 = 4, the 'd' of "ab\ncd".
    return modelOffset - int(model.first(modelOffset).count(QStringLiteral("\r\n")));
}

int ModelOffsetFromBox(QStringView model, int boxOffset)
{
    int box = 0;
    qsizetype i = 0;
    // Steps one box character at a time, a CR LF counting as two model characters. Box offset 4 in
    // "ab\r\ncd" stops at model 5, and an offset past the end gives the model's length.
    while (i < model.size() && box < boxOffset) {
        i += (model[i] == u'\r' && i + 1 < model.size() && model[i + 1] == u'\n') ? 2 : 1;
        ++box;
    }
    return int(i);
}

qsizetype FindInText(QStringView text, const QString& needle, int compareMode, qsizetype from)
{
    if (needle.isEmpty() || from < 0 || from > text.size())
        return -1;
    const SearchMatcher matcher(needle, compareMode, false);
    const int at = matcher.Find(text.sliced(from));
    // Find's result is read as 1-based within the slice, 0 or less meaning no match: from 5 and a
    // result of 3 give 7.
    return at > 0 ? from + at - 1 : -1;
}

namespace {

const std::array<std::array<QString, 11>, 4>& Palettes()
{
    // Built once on first use; a row shorter than eleven characters leaves its remaining items
    // empty.
    static const std::array<std::array<QString, 11>, 4> palettes = [] {
        const char16_t* rows[4] = {u"─│┌┐┘└├┬┤┴┼", u"━┃┏┓┛┗┣┳┫┻╋", u"┠┯┨┷┿┝┰┥┸╂",
                                   u"＼／∧∨≦≧÷≠≒⊂⊃"};
        std::array<std::array<QString, 11>, 4> p;
        for (int i = 0; i < 4; ++i) {
            const QString row = QString::fromUtf16(rows[i]);
            for (int k = 0; k < 11; ++k)
                p[size_t(i)][size_t(k)] = k < row.size() ? row.mid(k, 1) : QString();
        }
        return p;
    }();
    return palettes;
}

}  // namespace

QString PaletteCaption(int palette)
{
    static const char16_t* captions[4] = {u"細罫線(&B)", u"太罫線(&C)", u"混合線(&D)", u"記号(&K)"};
    // A palette outside 1..4 gets an empty caption, as it gets a shared all-empty item array.
    return palette >= 1 && palette <= 4 ? QString::fromUtf16(captions[palette - 1]) : QString();
}

const std::array<QString, 11>& PaletteItems(int palette)
{
    static const std::array<QString, 11> none{};
    return palette >= 1 && palette <= 4 ? Palettes()[size_t(palette - 1)] : none;
}

QString PaletteItemCaption(int palette, int item)
{
    // Items 1..9 keep their digit, and 10 and 11 take A and B. The item must be 1..11 because it
    // indexes the array directly.
    const QString key = item <= 9 ? QString::number(item) : QString(QChar(u'A' + (item - 10)));
    return PaletteItems(palette)[size_t(item - 1)] + QStringLiteral("(&") + key + u')';
}

QString EditorFontLabel(int index)
{
    static const char16_t* labels[4] = {u"ＭＳ 明朝", u"ＭＳ ゴシック", u"ＭＳ Ｐ明朝", u"ＭＳ Ｐゴシック"};
    // An index outside 0..3 takes the nearest entry.
    return QString::fromUtf16(labels[std::clamp(index, 0, 3)]);
}

QString EditorFontName(int index)
{
    static const char16_t* names[4] = {u"ＭＳ 明朝", u"ＭＳ ゴシック", u"標準明朝", u"標準ゴシック"};
    return QString::fromUtf16(names[std::clamp(index, 0, 3)]);
}

double RealisedFontSize(double points, double dpi)
{
    if (dpi <= 0)
        return points;
    // Rounds to whole pixels and back: 8 points at 96 dpi is 10.67 px, rounded to 11, giving 8.25
    // points. A dpi of 0 or less leaves the size as given.
    return std::round(points * dpi / 72.0) * 72.0 / dpi;
}

QString FontSizeText(double points)
{
    // Rounded to hundredths, and 'g' drops trailing zeros: 12.0 gives "12" and 8.25 gives "8.25".
    return QString::number(std::round(points * 100.0) / 100.0, 'g', 6);
}

}  // namespace kolbran
