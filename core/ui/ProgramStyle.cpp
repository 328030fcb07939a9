/*
 * Supplies the program's widget style: Fusion drawn as usual, with an extra outlined, filled
 * rectangle painted over each enabled scroll bar's handle.
 */
#include "core/ui/ProgramStyle.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace kolbran {

namespace {

class ProgramStyle final : public QProxyStyle {
public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control != CC_ScrollBar)
            return;
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // No handle is painted when the bar has no range to scroll or is disabled, nor (below)
        // when the handle is under 3 pixels wide or high.
        if (!bar || bar->minimum == bar->maximum || !(bar->state & State_Enabled))
            return;
        const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        if (handle.width() < 3 || handle.height() < 3)
            return;
        // The handle turns darker while the mouse is over it or it is pressed.
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                            (bar->state & (State_MouseOver | State_Sunken));
        const QColor fill = active ? QColor(0x6e, 0x6e, 0x6e) : QColor(0x8a, 0x8a, 0x8a);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QColor(0x55, 0x55, 0x55));
        painter->setBrush(fill);
        painter->drawRect(handle.adjusted(1, 1, -2, -2));
        painter->restore();
    }
};

}  // namespace

QStyle* NewProgramStyle()
{
    return new ProgramStyle;
}

void ApplyProgramStyle(QApplication& app)
{
    Q_UNUSED(app);
    // The application takes ownership of the new style; `app` itself is not needed for that.
    QApplication::setStyle(NewProgramStyle());
}

}  // namespace kolbran
