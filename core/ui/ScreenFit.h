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
// first making it smaller where it is larger than the area and its size may change.
void KeepInsideScreen(QWidget* w);

}  // namespace kolbran
