#pragma once

#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

namespace orvel {

// Every window of the program is placed through PlaceWindow: wherever its
// owner wants it, its frame (title bar and borders included) stays whole on
// the screen's available area, so that the operator can always reach its
// title bar and close box.

// Where a frame of the given size goes when wanted at `wanted` (its top left
// corner): moved the least so that it lies whole in `area`. A frame larger
// than the area keeps its top left corner on it.
QPoint OnScreenPosition(const QSize &frame, const QPoint &wanted, const QRect &area);

// The size of the window's frame. A window that has not been shown yet has
// no frame of its own: it is given the margins of the window it belongs to
// (or of the active window), the way the window manager will frame it too.
QSize FrameSize(const QWidget *window);

// Moves the window's frame to `wanted`, or as near as keeps the whole frame
// on the available area of the screen that holds `wanted`.
void PlaceWindow(QWidget *window, const QPoint &wanted);

// Places the window in the middle of the screen's available area.
void CenterOnScreen(QWidget *window, const QScreen *screen);

// Where a window of the given size goes over another window: centred
// horizontally, a quarter of the height difference below the other's top.
QPoint CenterOverPosition(const QSize &window, const QRect &other);

// Places the window there (kept on the screen).
void CenterOver(QWidget *window, const QWidget *other);

// Where a window of the given (frame) size goes beside another so that it
// covers none of it: right of it when it fits on the screen, else left of it,
// else at the screen's right edge; `down` pixels below the other's top (so
// that several such windows do not hide each other), kept on the screen.
QPoint BesidePosition(const QSize &window, const QRect &other, const QRect &screen, int down);

// Places the window there, beside the other on the other's screen.
void PlaceBeside(QWidget *window, const QWidget *other, int down);

} // namespace orvel
