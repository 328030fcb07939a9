#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace kolbran {

// The area windows may take on the screen of `w` (the primary screen before it is shown).
QRect AvailableArea(const QWidget* w);

// The widths of the window manager's frame around the window's inner area: measured once
// the window is framed, else those of another framed top-level window (the frames of one
// session are alike), else none.
QMargins FrameMargins(const QWidget* w);

// The inner geometry that puts the outer frame of `w` at `outer`.
QRect InnerGeometryFor(const QWidget* w, const QRect& outer);

// Moves the top-level window `w` so that its outer frame lies inside the available area,
// first making it as large as the area where it is larger (below its minimum or fixed size
// if need be).
void KeepInsideScreen(QWidget* w);
// From now on every window and dialog of the program is kept inside the available area as it
// shows and once it is framed (KeepInsideScreen; a window with an invokable FitToScreen()
// lays itself out instead), the way the main window is.
void KeepWindowsInsideScreen();

}  // namespace kolbran
