/*
 * Lays out and prints plain text lines on a paged device, measuring in twips.
 * ComputeTextPrintLayout derives page metrics from the device resolution and the font.
 * PrintLineText expands tabs and control characters and prefixes line numbers. PrintText pulls
 * each line from a source callback and splits it with FitPrefix into pieces that fit the column.
 * It places the pieces as rows down one or two columns per sheet, under an optional header from
 * HeaderLine. Its lambdas share the page, row and column state; the painter is obtained on the
 * first row, and a sheet is opened only when a row needs one. The step callback can cancel after
 * each piece and each new-page marker.
 */
#include "printing/TextPrint.h"

#include "core/Numbers.h"
#include "core/PaintJob.h"
#include "core/RuntimeError.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kolbran {

namespace {

// Dots per twip is the device resolution divided by 1440; for example, 600 dpi gives about 0.417.
constexpr double kTwipsPerInch = 1440.0;
const QString kNewPageKey = QStringLiteral("<NP>");

int IntOf(double value)
{
    // Floors, so negative values round down rather than toward zero.
    return int(std::floor(value));
}

// Lines of a measuring text: a trailing line end begins one more (empty) line.
int TextLines(const QString& text)
{
    // CR LF counts as one break, and the result is at least 1. For example, "a", CR LF, "b", LF
    // gives 3 lines.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return int(t.count(u'\n')) + 1;
}

}  // namespace

QFont PrintFont(const TextPrintOptions& options)
{
    QFont font(options.FontName);
    // A size of 0 or below falls back to 10.5 points.
    font.setPointSizeF(options.FontSize > 0 ? options.FontSize : 10.5);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

TextPrintLayout ComputeTextPrintLayout(QPagedPaintDevice& device, const TextPrintOptions& options)
{
    TextPrintLayout l;
    l.DotsPerTwipX = device.logicalDpiX() / kTwipsPerInch;
    l.DotsPerTwipY = device.logicalDpiY() / kTwipsPerInch;
    l.PrintableWidth = IntOf(device.width() / l.DotsPerTwipX);
    l.PrintableHeight = IntOf(device.height() / l.DotsPerTwipY);
    const QFontMetricsF metrics(PrintFont(options), &device);
    l.LineHeight = metrics.lineSpacing() / l.DotsPerTwipY;
    const double measured = TextLines(options.MeasureText) * l.LineHeight;
    // The line count is the floor of (printable height × MeasureFactor) / (measure lines × line
    // height). For example, 15000 twips, factor 1 and one 240-twip line give 62.
    int lines = measured > 0 ? IntOf(l.PrintableHeight * double(options.MeasureFactor) / measured) : 1;
    // With page numbering the header takes one row.
    if (options.PageNumbering)
        --lines;
    // At least one text line, so that a page never runs past its end.
    l.LinesPerPage = std::max(1, lines);
    const int margin = std::clamp(options.LeftMarginMm, 0, 99);
    // The margin is in millimetres, at 567 twips per cm, so 10 mm gives 567 twips. Two-column
    // printing ignores the margin.
    l.LeftMargin = options.OneColumn ? IntOf(margin * 567.0 / 10.0) : 0;
    l.ColumnWidth = options.OneColumn ? l.PrintableWidth - l.LeftMargin
                                      : IntOf(l.PrintableWidth / 2.0 - options.ColumnGap);
    // The right column starts 57 twips past the middle, and its width is capped so it stays inside
    // the printable width.
    l.RightColumnOffset = IntOf(l.PrintableWidth / 2.0 + 57);
    l.RightColumnWidth = std::min(l.ColumnWidth, l.PrintableWidth - l.RightColumnOffset);
    // The header's right edge sits 284 twips inside the printable width.
    l.HeaderRight = l.PrintableWidth - 284;
    return l;
}

int PrintNumberDigits(int digits)
{
    // Any other count, such as 0, 1 or 6, becomes 4.
    return digits == 2 || digits == 3 || digits == 5 ? digits : 4;
}

QString PrintLineText(const QString& line, int64_t lineNumber, const TextPrintOptions& options)
{
    QStringView text(line);
    // Only a final CR LF is dropped; a lone trailing CR is printed as ^M.
    if (text.endsWith(u"\r\n"))
        text.chop(2);
    QString out;
    out.reserve(text.size() + 8);
    const int tab = std::max(1, options.TabWidth);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t') {
            // Tab stops count output characters. With tab 8 and 3 characters written, 5 spaces
            // follow; a ^X counts as two characters.
            const qsizetype spaces = tab - out.size() % tab;
            out.append(QString(spaces, u' '));
        } else if (u < 0x20) {
            out.append(u'^');
            // For example, 0x01 becomes ^A and 0x1B becomes ^[.
            out.append(QChar(char16_t(u + 0x40)));
        } else if (u == 0x7F) {
            out.append(QStringLiteral("^?"));
        } else {
            out.append(c);
        }
    }
    if (options.LineNumbers)
        out.prepend(FormatLineNumber(lineNumber, PrintNumberDigits(options.LineNumberDigits)));
    return out;
}

qsizetype FitPrefix(const QString& text, int maxChars, double width,
                    const std::function<double(const QString&)>& widthOf, qsizetype hint)
{
    // At most maxChars characters, and never fewer than 1, are considered.
    const qsizetype limit = std::min<qsizetype>(text.size(), std::max(1, maxChars));
    auto wholeEnd = [&](qsizetype n) {
        // Never end between the halves of a surrogate pair.
        if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate())
            return n - 1;
        return n;
    };
    // Each test measures a fresh copy of the prefix; the search relies on width growing with
    // length.
    auto fits = [&](qsizetype n) { return widthOf(QStringView(text).first(n).toString()) <= width; };
    qsizetype n = wholeEnd(limit);
    qsizetype lo = 0, hi = n;  // fits(lo) (or lo == 0), !fits(hi)
    if (hint > 0 && hint < n) {
        // Pieces of one line are mostly alike: from the last one's length outwards in
        // doubling steps, which brackets the end with a few short measurements instead of
        // measuring the whole limit first.
        if (fits(hint)) {
            lo = hint;
            for (qsizetype step = 1;; step *= 2) {
                // For example, when hint 40 fits, the tests are 41, 43, 47, 55 and so on, until
                // one fails or n is reached.
                const qsizetype next = std::min(n, lo + step);
                if (!fits(next)) {
                    hi = next;
                    break;
                }
                lo = next;
                if (next == n)
                    return n;
            }
        } else {
            hi = hint;
            for (qsizetype step = 1;; step *= 2) {
                // For example, when hint 40 fails, the tests are 39, 37, 33, 25, 9; reaching 0
                // leaves lo at 0.
                const qsizetype next = std::max<qsizetype>(0, hi - step);
                if (next == 0) {
                    lo = 0;
                    break;
                }
                if (fits(next)) {
                    lo = next;
                    break;
                }
                hi = next;
            }
        }
    } else if (n > 0 && fits(n)) {
        // Without a usable hint, a whole limit that fits costs one measurement.
        return n;
    }
    // The widths grow with the length: the longest fitting start by bisection.
    while (hi - lo > 1) {
        // Each step keeps fits(lo) and !fits(hi) until they are adjacent.
        const qsizetype mid = (lo + hi) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    // An end between the halves of a surrogate pair moves back one.
    lo = wholeEnd(lo);
    // The result is never 0, so the caller always advances, even past the width.
    if (lo == 0) {
        // Not even one character fits: take one anyway.
        lo = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
        lo = std::min(lo, text.size());
    }
    return lo;
}

QString HeaderLine(const QString& text, int page, double width,
                   const std::function<double(const QString&)>& widthOf)
{
    // The page tail is always kept whole; only the leading text gets shortened.
    const QString tail = QStringLiteral(" :") + StrNumber(page) + QStringLiteral(u"ﾍﾟｰｼﾞ");
    QString line = text + tail;
    if (widthOf(line) <= width)
        return line;
    const QString ellipsis = QStringLiteral(u"…");
    // Drops characters from the front one at a time behind an ellipsis, skipping cuts that would
    // start on a low surrogate. If even the ellipsis and tail overflow, the tail alone is
    // returned.
    for (qsizetype cut = 1; cut <= text.size(); ++cut) {
        if (cut < text.size() && text[cut].isLowSurrogate())
            continue;
        line = ellipsis + text.mid(cut) + tail;
        if (widthOf(line) <= width)
            return line;
    }
    return tail;
}

TextPrintResult PrintText(PaintJob& job, const TextPrintOptions& options, int64_t first, int64_t last,
                          const PrintLineSource& source, const PrintStep& step)
{
    TextPrintResult result;
    QPagedPaintDevice& device = job.Device();
    const TextPrintLayout l = ComputeTextPrintLayout(device, options);
    const QFont font = PrintFont(options);
    const QFontMetricsF metrics(font, &device);
    const double dotsX = l.DotsPerTwipX;
    auto widthTwips = [&](const QString& s) { return metrics.horizontalAdvance(s) / dotsX; };
    // Row height in device dots; rows are placed at multiples of it plus the font ascent.
    const double rowHeight = l.LineHeight * l.DotsPerTwipY;
    const double ascent = metrics.ascent();
    const int maxPiece = std::max(1, options.MaxPiece);

    QPainter* painter = nullptr;
    // Sheets are numbered from StartPage and each closed sheet adds one.
    int page = options.StartPage;
    int counter = 1;        // text line on the page or column, 1-based
    bool rightColumn = false;
    bool sheetOpen = false;  // a row was printed on the current sheet

    // Becomes true once the first sheet has been closed.
    auto stopForOnePage = [&] { return options.OnePageOnly && page != options.StartPage; };
    auto closeSheet = [&] {
        counter = 1;
        rightColumn = false;
        ++page;
        sheetOpen = false;
    };
    auto drawAt = [&](double xTwips, int row, const QString& s) {
        painter->drawText(QPointF(xTwips * dotsX, row * rowHeight + ascent), s);
    };
    auto printRow = [&](const QString& s) {
        if (!painter) {
            painter = &job.Painter();
            painter->setFont(font);
            painter->setPen(Qt::black);
        }
        if (!sheetOpen) {
            // A new page is requested only before the second and later sheets; a refusal throws
            // the printer error.
            if (result.Sheets > 0 && !device.newPage())
                throw RuntimeError(kPrinterError);
            sheetOpen = true;
            ++result.Sheets;
        }
        int row = counter - 1;
        if (options.PageNumbering) {
            // The right column's first row stays blank: the header spans the sheet.
            if (counter == 1 && !rightColumn) {
                // The header is right-aligned at HeaderRight, with x held at 0 or more.
                const QString header = HeaderLine(options.HeaderText, page, l.HeaderRight, widthTwips);
                drawAt(std::max(0.0, l.HeaderRight - widthTwips(header)), 0, header);
            }
            ++row;
        }
        drawAt(rightColumn ? l.RightColumnOffset : l.LeftMargin, row, s);
        ++result.PrintedRows;
        // After LinesPerPage rows, one column closes the sheet. Two columns first move to the
        // right column, then close the sheet.
        if (counter >= l.LinesPerPage) {
            if (options.OneColumn || rightColumn)
                closeSheet();
            else {
                rightColumn = true;
                counter = 1;
            }
        } else {
            ++counter;
        }
    };

    for (int64_t n = first; n <= last; ++n) {
        result.LastLine = n;
        QString text = PrintLineText(source(n), n, options);
        // The marker line is not printed. It closes an open sheet, so the next row starts a new
        // one.
        if (options.NewPageKey && text.startsWith(kNewPageKey)) {
            if (sheetOpen)
                closeSheet();
            if (step && !step(n)) {
                result.Cancelled = true;
                return result;
            }
            if (stopForOnePage())
                return result;
            continue;
        }
        bool carried = false;
        qsizetype hint = 0;  // the last piece's length
        qsizetype done = 0;  // characters of the line printed (not removed: a long line
                             // would be moved once per piece)
        do {
            const double width = rightColumn ? l.RightColumnWidth : l.ColumnWidth;
            // Past the first piece only a slice of at most maxPiece + 1 characters is copied.
            const QString rest = done == 0 ? text : text.mid(done, std::min<qsizetype>(text.size() - done, maxPiece + 1));
            const bool more = text.size() - done > maxPiece;
            qsizetype take = rest.size();
            // The rest is printed whole only when it is at most maxPiece characters and fits the
            // width. For example, maxPiece 100 and a 250-character line that fits give pieces of
            // 100, 100 and 50.
            if (more || widthTwips(rest) > width)
                take = FitPrefix(rest, maxPiece, width, widthTwips, hint);
            // An empty line still prints one empty row, since the loop body runs once with take 0.
            printRow(rest.left(take));
            hint = take;
            done += take;
            carried = done < text.size();
            // The step receives the line number. On false, the result returns with Cancelled set
            // and LastLine at this line.
            if (step && !step(n)) {
                result.Cancelled = true;
                return result;
            }
            if (stopForOnePage())
                return result;
        } while (carried);
    }
    return result;
}

}  // namespace kolbran
