#include "core/ui/OverOwner.h"

#include "core/ui/QtPrompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace kolbran {

namespace {

// Keeps the user's input away from the owner while the window over it is open, and turns
// the owner's close into a close of that window first.
class OwnerBlock final : public QObject {
public:
    OwnerBlock(QWidget* owner, QDialog* over) : owner_(owner), over_(over) {}
    bool CloseAsked() const { return closeAsked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || owner_.isNull())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == owner_ && event->type() == QEvent::Close) {
            if (over_.isNull() || !over_->isVisible())
                return false;
            // The owner closes once the window over it is done.
            event->ignore();
            closeAsked_ = true;
            over_->close();
            BoxesLeaveWindowsOpen::CloseWaiting();
            return true;
        }
        if (!IsInput(event->type()) || widget->window() != owner_)
            return false;
        // An accepted ShortcutOverride keeps the owner's shortcuts from firing.
        event->accept();
        return true;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::InputMethod: return true;
        default: return false;
        }
    }

    QPointer<QWidget> owner_;
    QPointer<QDialog> over_;
    bool closeAsked_ = false;
};

}  // namespace

void ExecOverOwner(QDialog& window)
{
    QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    // Not modal: a modal window would keep the owner's close box from reaching the owner.
    window.setWindowModality(Qt::NonModal);
    OwnerBlock block(owner, &window);
    if (owner != nullptr)
        qApp->installEventFilter(&block);
    QEventLoop wait;
    QObject::connect(&window, &QDialog::finished, &wait, &QEventLoop::quit);
    window.show();
    if (window.isVisible())
        wait.exec();
    if (owner != nullptr) {
        qApp->removeEventFilter(&block);
        if (block.CloseAsked())
            QTimer::singleShot(0, owner, &QWidget::close);
    }
}

}  // namespace kolbran
