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

} // namespace orvel
