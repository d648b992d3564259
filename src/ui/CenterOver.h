#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace orvel {

// Where a window of the given size goes over another window: centred
// horizontally, a quarter of the height difference below the other's top.
QPoint CenterOverPosition(const QSize &window, const QRect &other);

// Moves the window there.
void CenterOver(QWidget *window, const QWidget *other);

// Where a window of the given (frame) size goes beside another so that it
// covers none of it: right of it when it fits on the screen, else left of it,
// else at the screen's right edge; `down` pixels below the other's top (so
// that several such windows do not hide each other), kept on the screen.
QPoint BesidePosition(const QSize &window, const QRect &other, const QRect &screen, int down);

// Moves the window there, beside the other on the other's screen.
void PlaceBeside(QWidget *window, const QWidget *other, int down);

} // namespace orvel
