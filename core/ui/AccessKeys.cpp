#include "core/ui/AccessKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace kolbran {

namespace {

// The key an item's "&X" names, without modifiers; 0 when it names none.
int MnemonicKey(const QAction* action)
{
    const QKeySequence sequence = QKeySequence::mnemonic(action->text());
    return sequence.isEmpty() ? 0 : sequence[0].key();
}

bool IsLetterOrDigit(int key)
{
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

// A letter pressed in an open menu. True when it was dealt with here.
bool MenuLetter(QMenu* menu, QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((mods != Qt::NoModifier && mods != Qt::AltModifier && mods != Qt::ShiftModifier) ||
        !IsLetterOrDigit(key->key()))
        return false;
    QList<QAction*> enabled;
    bool any = false;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || MnemonicKey(action) != key->key())
            continue;
        any = true;
        if (action->isEnabled())
            enabled.append(action);
    }
    if (!any)
        return false;
    if (enabled.isEmpty())
        return true;  // only disabled items carry it: nothing happens
    if (enabled.size() > 1) {
        const qsizetype at = enabled.indexOf(menu->activeAction());
        menu->setActiveAction(enabled[(at + 1) % enabled.size()]);
        return true;
    }
    // The one item: chosen as Enter chooses it (a submenu opens).
    menu->setActiveAction(enabled.first());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &enter);
    return true;
}

// The menu of `window`'s menu bar that Alt+`key` opens; null when there is none.
QAction* MenuBarItem(QWidget* window, int key, QMenuBar** bar)
{
    for (QMenuBar* candidate : window->findChildren<QMenuBar*>()) {
        if (candidate->window() != window || !candidate->isVisible() || !candidate->isEnabled())
            continue;
        for (QAction* action : candidate->actions())
            if (action->isVisible() && action->isEnabled() && !action->isSeparator() &&
                MnemonicKey(action) == key) {
                *bar = candidate;
                return action;
            }
    }
    return nullptr;
}

}  // namespace

void AccessKeys::Install(QApplication& app)
{
    if (app.findChild<QObject*>(QStringLiteral("AccessKeys"), Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new AccessKeys(&app);
    filter->setObjectName(QStringLiteral("AccessKeys"));
    app.installEventFilter(filter);
}

bool AccessKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (auto* menu = qobject_cast<QMenu*>(watched))
        return type == QEvent::KeyPress && MenuLetter(menu, key);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier ||
        !IsLetterOrDigit(key->key()))
        return false;
    QMenuBar* bar = nullptr;
    QAction* item = MenuBarItem(widget->window(), key->key(), &bar);
    if (!item)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Taken here, so that no control's shortcut on the same letter fires; the key
        // press that follows opens the menu.
        event->accept();
        return true;
    }
    bar->setActiveAction(item);
    return true;
}

}  // namespace kolbran
