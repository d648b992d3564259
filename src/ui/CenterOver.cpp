#include "ui/CenterOver.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace orvel {

QPoint CenterOverPosition(const QSize &window, const QRect &other)
{
    return {other.left() + (other.width() - window.width()) / 2,
            other.top() + (other.height() - window.height()) / 4};
}

void CenterOver(QWidget *window, const QWidget *other)
{
    if (!window || !other)
        return;
    window->move(CenterOverPosition(window->frameGeometry().size(), other->frameGeometry()));
}

QPoint BesidePosition(const QSize &window, const QRect &other, const QRect &screen, int down)
{
    constexpr int Gap = 4;
    int x = other.right() + 1 + Gap;
    if (x + window.width() > screen.right() + 1) {
        x = other.left() - Gap - window.width();
        if (x < screen.left())
            x = std::max(screen.left(), screen.right() + 1 - window.width());
    }
    int y = std::min(other.top() + down, screen.bottom() + 1 - window.height());
    y = std::max(y, screen.top());
    return {x, y};
}

void PlaceBeside(QWidget *window, const QWidget *other, int down)
{
    if (!window || !other)
        return;
    // A window not shown yet has no frame: take the other's frame for it.
    const QSize frame = other->frameGeometry().size() - other->size();
    const QSize size = window->isVisible() ? window->frameGeometry().size() : window->size() + frame;
    window->move(BesidePosition(size, other->frameGeometry(), other->screen()->availableGeometry(), down));
}

} // namespace orvel
