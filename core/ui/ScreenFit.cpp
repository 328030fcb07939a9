#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace kolbran {

namespace {

QMargins MeasuredMargins(const QWidget* w)
{
    if (!w->isVisible() || !w->windowHandle())
        return {};
    const QRect inner = w->geometry(), outer = w->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

bool IsEmpty(const QMargins& m)
{
    return m.left() <= 0 && m.top() <= 0 && m.right() <= 0 && m.bottom() <= 0;
}

}  // namespace

QRect AvailableArea(const QWidget* w)
{
    const QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins FrameMargins(const QWidget* w)
{
    QMargins m = MeasuredMargins(w);
    if (!IsEmpty(m))
        return m;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == w || !other->isWindow() || (other->windowFlags() & Qt::FramelessWindowHint) ||
            other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip)
            continue;
        m = MeasuredMargins(other);
        if (!IsEmpty(m))
            return m;
    }
    return {};
}

QRect InnerGeometryFor(const QWidget* w, const QRect& outer)
{
    return outer.marginsRemoved(FrameMargins(w));
}

void KeepInsideScreen(QWidget* w)
{
    if (!w || !w->isWindow() || w->isMaximized() || w->isFullScreen())
        return;
    const QRect area = AvailableArea(w);
    const QMargins frame = FrameMargins(w);
    QRect outer = w->geometry().marginsAdded(frame);
    // A size the user may not change (the main window's height) stays; the window then
    // starts at the area's top or left.
    const bool widthFixed = w->minimumWidth() == w->maximumWidth();
    const bool heightFixed = w->minimumHeight() == w->maximumHeight();
    if (outer.width() > area.width() && !widthFixed)
        outer.setWidth(std::max(area.width(), w->minimumWidth() + frame.left() + frame.right()));
    if (outer.height() > area.height() && !heightFixed)
        outer.setHeight(std::max(area.height(), w->minimumHeight() + frame.top() + frame.bottom()));
    const int left =
        std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int top = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    outer.moveTo(left, top);
    const QRect inner = outer.marginsRemoved(frame);
    if (inner.size() != w->size())
        w->resize(inner.size());
    // A window's position is that of its frame.
    if (outer.topLeft() != w->pos())
        w->move(outer.topLeft());
}

}  // namespace kolbran
