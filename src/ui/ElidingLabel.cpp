/*
 * Decides at each paint and each tooltip request whether the text fits, and takes over from QLabel
 * only when it does not. Nothing is cached, so a change of text, font or width needs no extra
 * bookkeeping.
 */
#include "ui/ElidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace orvel {

ElidingLabel::ElidingLabel(QWidget *parent) : QLabel(parent)
{
    // Widths are measured on the raw string, so markup must not be interpreted when it is drawn.
    setTextFormat(Qt::PlainText);
}

bool ElidingLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidingLabel::paintEvent(QPaintEvent *event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel's painting is skipped on this path, so the frame has to be drawn here.
    drawFrame(&painter);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    // Shortened text starts at the left, whatever the alignment, so that its
    // beginning is what shows.
    const Qt::Alignment align = (alignment() & Qt::AlignVertical_Mask) | Qt::AlignLeft;
    style()->drawItemText(&painter, room, int(align), palette(), isEnabled(), shown, foregroundRole());
}

bool ElidingLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && isElided()) {
        const QString own = toolTip();
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           own.isEmpty() ? text() : text() + QLatin1Char('\n') + own, this);
        return true;
    }
    return QLabel::event(event);
}

} // namespace orvel
