/*
 * Shows a CR LF listing in a scroll area without laying out the whole text. The UTF-8 bytes live
 * in text_, and starts_ holds the byte offset where each line begins, so Line can cut out any row
 * directly. Append extends both and the widest-line estimate; UpdateBars turns line count and
 * width into scroll ranges; paintEvent draws only the rows that fit below TopLine. Mouse and key
 * handlers move anchor_ and caret_, whole-line indexes that paintEvent highlights and
 * CopySelection copies. WriteSjis passes the text in parts to the Shift_JIS listing writer.
 */
#include "compare/ui/ListingView.h"

#include "compare/Compare.h"

#include <QApplication>
#include <QClipboard>
#include <QIODevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace kolbran {

namespace {

// Bytes of text converted per write in WriteSjis (1 MiB), which bounds the temporary QString and
// Shift_JIS buffer.
constexpr qsizetype kWritePart = 1 << 20;

// Columns of a line by its UTF-8 bytes: a double-width character takes three bytes, so the
// guess is never too narrow.
int Columns(qsizetype bytes)
{
    // The clamp keeps the int and the later multiplication by a character width in range; a
    // 30-byte line counts as 30 columns.
    return int(std::min<qsizetype>(bytes, 1 << 20));
}

}  // namespace

ListingView::ListingView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The vertical bar's value is a line index, not pixels, so one step scrolls one line.
    verticalScrollBar()->setSingleStep(1);
}

void ListingView::Clear()
{
    text_.clear();
    text_.squeeze();
    // One entry of 0 stays so starts_.back() is always valid; an empty text then counts as zero
    // lines in LineCount.
    starts_.assign(1, 0);
    starts_.shrink_to_fit();
    widest_ = 0;
    // -1 means nothing is selected.
    anchor_ = caret_ = -1;
    UpdateBars();
    viewport()->update();
}

void ListingView::Append(QStringView text)
{
    if (text.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    // Checked before appending so a view at the bottom keeps following new lines, while a view
    // scrolled up stays put.
    const bool atEnd = bar->value() == bar->maximum();
    const qsizetype from = text_.size();
    text_ += text.toUtf8();
    // The search starts at the old end, so earlier lines are not rescanned. Appending "ab\r\ncd"
    // to an empty box finds the LF at 3, measures 3 columns (CR included) and pushes 4.
    for (qsizetype i = text_.indexOf('\n', from); i >= 0; i = text_.indexOf('\n', i + 1)) {
        widest_ = std::max(widest_, Columns(i - starts_.back()));
        starts_.push_back(i + 1);
    }
    widest_ = std::max(widest_, Columns(text_.size() - starts_.back()));
    UpdateBars();
    if (atEnd)
        bar->setValue(bar->maximum());
    viewport()->update();
}

QString ListingView::Text() const
{
    return QString::fromUtf8(text_);
}

QString ListingView::toPlainText() const
{
    return Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool ListingView::WriteSjis(QIODevice& out, bool displayColumns) const
{
    QByteArray part;
    for (qsizetype from = 0; from < text_.size();) {
        qsizetype to = std::min(text_.size(), from + kWritePart);
        // Cut after a line end, never inside a character.
        if (to < text_.size()) {
            // Searching from to-1 keeps a part that already ends on an LF; with no LF in the part
            // the cut stays at the byte limit.
            const qsizetype lf = text_.lastIndexOf('\n', to - 1);
            if (lf >= from)
                to = lf + 1;
        }
        // Resizing to 0 reuses the buffer's capacity across parts.
        part.resize(0);
        AppendCompareListingSjis(part, QString::fromUtf8(text_.constData() + from, to - from),
                                 displayColumns);
        // A short write stops at once; nothing after it is written.
        if (out.write(part) != part.size())
            return false;
        from = to;
    }
    return true;
}

qint64 ListingView::LineCount() const
{
    // A text that ends with a line end has no line after it.
    const qint64 n = qint64(starts_.size());
    // "a\r\nb\r\n" has starts {0,3,6} and 6 equals the size, so 2 lines; "a\r\nb" has {0,3}, 3
    // differs from 4, so also 2.
    return starts_.back() == text_.size() ? n - 1 : n;
}

QString ListingView::Line(qint64 n) const
{
    const qsizetype from = qsizetype(starts_[size_t(n)]);
    qsizetype to =
        size_t(n + 1) < starts_.size() ? qsizetype(starts_[size_t(n + 1)]) : text_.size();
    while (to > from && (text_[to - 1] == '\n' || text_[to - 1] == '\r'))
        --to;
    return QString::fromUtf8(text_.constData() + from, to - from);
}

qint64 ListingView::TopLine() const
{
    return verticalScrollBar()->value();
}

void ListingView::ScrollToStart()
{
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

qint64 ListingView::LineAt(int y) const
{
    const int height = std::max(1, fontMetrics().lineSpacing());
    // The clamp maps a click below the last line to the last line and keeps the result 0 when the
    // box is empty.
    return std::clamp<qint64>(TopLine() + y / height, 0, std::max<qint64>(0, LineCount() - 1));
}

void ListingView::UpdateBars()
{
    const QFontMetrics fm = fontMetrics();
    const int height = std::max(1, fm.lineSpacing());
    const int page = std::max(1, viewport()->height() / height);
    // Line numbers stay far below 2^31 (a compare lists at most a few million rows).
    const int lines = int(std::min<qint64>(LineCount(), INT_MAX / 2));
    verticalScrollBar()->setPageStep(page);
    // The range stops a page short so the last page fills the viewport: 100 lines at 30 per page
    // give 0..70.
    verticalScrollBar()->setRange(0, std::max(0, lines - page));
    const int charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    // Two characters of margin; since widest_ counts bytes, lines with multi-byte characters get
    // extra room.
    const qint64 width = qint64(widest_) * charWidth + 2 * charWidth;
    horizontalScrollBar()->setSingleStep(charWidth * 4);
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(
        0, int(std::clamp<qint64>(width - viewport()->width(), 0, INT_MAX / 2)));
}

void ListingView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QFontMetrics fm = fontMetrics();
    const int height = std::max(1, fm.lineSpacing());
    // Half a space of left margin, shifted by the horizontal scroll offset in pixels.
    const int x = fm.horizontalAdvance(QLatin1Char(' ')) / 2 - horizontalScrollBar()->value();
    const qint64 top = TopLine();
    const qint64 count = LineCount();
    const qint64 lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
    for (int row = 0; row * height < viewport()->height() && top + row < count; ++row) {
        const qint64 n = top + row;
        const QRect rect(0, row * height, viewport()->width(), height);
        if (lo >= 0 && n >= lo && n <= hi) {
            painter.fillRect(rect, palette().highlight());
            painter.setPen(palette().highlightedText().color());
        } else {
            painter.setPen(palette().text().color());
        }
        painter.drawText(x, row * height + fm.ascent(), Line(n));
    }
}

void ListingView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
}

void ListingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || LineCount() == 0)
        return;
    caret_ = LineAt(event->position().toPoint().y());
    // Shift keeps an existing anchor, extending the selection to the clicked line.
    if (!(event->modifiers() & Qt::ShiftModifier) || anchor_ < 0)
        anchor_ = caret_;
    viewport()->update();
}

void ListingView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || anchor_ < 0)
        return;
    const int y = event->position().toPoint().y();
    // Dragging above or below the viewport scrolls one line per move event.
    if (y < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (y > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    caret_ = LineAt(y);
    viewport()->update();
}

void ListingView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
    } else if (event->matches(QKeySequence::SelectAll)) {
        if (LineCount() > 0) {
            anchor_ = 0;
            caret_ = LineCount() - 1;
            viewport()->update();
        }
    } else if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(0);
    } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else if (event->key() == Qt::Key_Home) {
        horizontalScrollBar()->setValue(0);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ListingView::CopySelection() const
{
    if (anchor_ < 0)
        return;
    const qint64 lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
    const qsizetype from = qsizetype(starts_[size_t(lo)]);
    const qsizetype to =
        size_t(hi + 1) < starts_.size() ? qsizetype(starts_[size_t(hi + 1)]) : text_.size();
    QApplication::clipboard()->setText(QString::fromUtf8(text_.constData() + from, to - from));
}

}  // namespace kolbran
