/*
 * Shows a table text in a scroll area by drawing only the rows in view, each fetched from
 * CsvTableText by index at paint time. SetRanges works out both scroll-bar ranges from the line
 * count, the widest line, the font and the viewport size. It runs on construction, resize and font
 * change, and Refresh adds a repaint for callers whose text has changed. The vertical bar counts
 * lines and the horizontal bar counts pixels, and paintEvent reads both to place the rows. text_
 * is a reference, so the CsvTableText must outlive the box.
 */
#include "generators/ui/CsvTableBox.h"

#include "generators/CsvTableText.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace kolbran {

namespace {
constexpr int kMargin = 4;
}

CsvTableBox::CsvTableBox(const CsvTableText& text, QWidget* parent)
    : QAbstractScrollArea(parent), text_(text)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SetRanges();
}

int CsvTableBox::LineHeight() const
{
    // The line spacing is kept at 1 or more, so the divisions by the line height in SetRanges and
    // paintEvent never divide by zero.
    return std::max(1, fontMetrics().lineSpacing());
}

void CsvTableBox::SetRanges()
{
    const int page = std::max(1, viewport()->height() / LineHeight());
    const qint64 lines = text_.LineCount();
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(page);
    v->setSingleStep(1);
    v->setRange(0, int(std::clamp<qint64>(lines - page, 0, INT_MAX)));
    // The width is estimated as the widest line's character count times the advance of '0', plus a
    // margin on each side; 80 characters at 7 px gives 568 px. It is computed in qint64 and
    // clamped so that a huge table cannot overflow int.
    const qint64 width =
        qint64(text_.Widest()) * fontMetrics().horizontalAdvance(u'0') + 2 * kMargin;
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(viewport()->width());
    // An arrow key scrolls sideways by two digit widths.
    h->setSingleStep(fontMetrics().horizontalAdvance(u'0') * 2);
    h->setRange(0, int(std::clamp<qint64>(width - viewport()->width(), 0, INT_MAX)));
}

void CsvTableBox::Refresh()
{
    SetRanges();
    viewport()->update();
}

QString CsvTableBox::toPlainText() const
{
    return text_.PlainText();
}

void CsvTableBox::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const int height = LineHeight();
    const int x = kMargin - horizontalScrollBar()->value();
    const qint64 first = verticalScrollBar()->value();
    // Goes two rows past the whole lines that fit, so a partly visible bottom row is drawn, and
    // stops at the line count; 200/16 gives 12, so up to 14 rows are drawn.
    const qint64 last = std::min(text_.LineCount(), first + viewport()->height() / height + 2);
    try {
        for (qint64 n = first; n < last; ++n) {
            // The very wide rectangle keeps long lines from being clipped; half of INT_MAX leaves
            // room for x without overflowing.
            const QRect row(x, int(n - first) * height, INT_MAX / 2, height);
            painter.drawText(
                row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextSingleLine,
                text_.Line(n));
        }
    } catch (const std::exception&) {
        // A table file that cannot be read back shows as blank lines.
    }
}

void CsvTableBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the viewport size, so they are reset after the base class has handled
    // the resize.
    SetRanges();
}

void CsvTableBox::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A font change alters the line height and the character width, so the ranges and the painted
    // rows must both be redone.
    if (event->type() == QEvent::FontChange)
        Refresh();
}

void CsvTableBox::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    // Home and End go to the horizontal ends; with Ctrl held they go to the first or last line
    // instead.
    case Qt::Key_Home: (control ? v : h)->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: (control ? v : h)->triggerAction(QAbstractSlider::SliderToMaximum); break;
    // Keys not handled here, for example with other modifiers, fall through to the base class.
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

}  // namespace kolbran
