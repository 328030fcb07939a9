#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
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
    // A window larger than the area is made as large as the area, below its minimum or
    // fixed size if need be: its title bar, edges and bottom controls stay within reach.
    const int roomWidth = area.width() - frame.left() - frame.right();
    const int roomHeight = area.height() - frame.top() - frame.bottom();
    if (outer.width() > area.width() && roomWidth > 0) {
        if (w->minimumWidth() > roomWidth)
            w->setMinimumWidth(roomWidth);
        if (w->maximumWidth() < QWIDGETSIZE_MAX && w->maximumWidth() > roomWidth)
            w->setMaximumWidth(roomWidth);
        outer.setWidth(area.width());
    }
    if (outer.height() > area.height() && roomHeight > 0) {
        if (w->minimumHeight() > roomHeight)
            w->setMinimumHeight(roomHeight);
        if (w->maximumHeight() < QWIDGETSIZE_MAX && w->maximumHeight() > roomHeight)
            w->setMaximumHeight(roomHeight);
        outer.setHeight(area.height());
    }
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

namespace {

// Keeps each window inside the available area as it shows, and again once the window
// manager has framed it (the frame's size is known only then).
class ScreenKeeper final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) ||
            !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow())
            return false;
        if (type == QEvent::Show) {
            const Qt::WindowType kind = w->windowType();
            if (kind != Qt::Window && kind != Qt::Dialog)
                return false;
            Fit(w);
            w->setProperty(kFramePending, true);
            // The frame does not always come with a move or resize of the window.
            for (const int ms : {100, 400, 1500})
                QTimer::singleShot(ms, w, [w] { FitIfFramed(w); });
        } else {
            FitIfFramed(w);
        }
        return false;
    }

private:
    static constexpr const char* kFramePending = "kolbranFramePending";

    static void FitIfFramed(QWidget* w)
    {
        if (w->isVisible() && w->property(kFramePending).toBool() && !IsEmpty(MeasuredMargins(w))) {
            w->setProperty(kFramePending, false);
            QTimer::singleShot(0, w, [w] { Fit(w); });
        }
    }

    // A window that lays itself out for the screen (the main window) does so itself.
    static void Fit(QWidget* w)
    {
        if (w->metaObject()->indexOfMethod("FitToScreen()") >= 0)
            QMetaObject::invokeMethod(w, "FitToScreen");
        else
            KeepInsideScreen(w);
    }
};

}  // namespace

void KeepWindowsInsideScreen()
{
    static ScreenKeeper* keeper = nullptr;
    if (keeper == nullptr && qApp != nullptr) {
        keeper = new ScreenKeeper;
        keeper->setParent(qApp);
        qApp->installEventFilter(keeper);
    }
}

}  // namespace kolbran
