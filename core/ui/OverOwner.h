#pragma once

class QDialog;

namespace kolbran {

// Shows `window` over its owner (the window of its parent) and waits until it is done, as
// exec() does for a modal dialog: the owner takes no mouse, key, shortcut, wheel, drop or
// context-menu input meanwhile. Unlike a modal dialog, the owner's close box still works:
// it asks `window` to close (which ends a run of it first), answers the boxes that wait
// without blocking (BoxesLeaveWindowsOpen), and closes the owner once `window` is done.
// Without an owner this is show() and the wait.
void ExecOverOwner(QDialog& window);

}  // namespace kolbran
