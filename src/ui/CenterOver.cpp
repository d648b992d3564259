#include "ui/CenterOver.h"

#include <QWidget>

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

} // namespace orvel
