/*
 * Computes window positions in whole-frame coordinates and applies them. The centring and beside
 * functions each work out a wanted top left corner from FrameSize and hand it to PlaceWindow,
 * which picks a screen and clamps the frame to its available area. The position functions work on
 * plain sizes and rectangles and touch no widget, while the placing functions do nothing when a
 * widget or screen they need is null.
 */
#include "ui/CenterOver.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace orvel {

// QRect::right() is the last pixel inside, hence the + 1. On an area 1920 wide starting at 0, a
// frame 400 wide wanted at x 1700 goes to 1520.
QPoint OnScreenPosition(const QSize &frame, const QPoint &wanted, const QRect &area)
{
    // Right and bottom edges first, so that a frame too big for the area ends
    // up with its top left corner (title bar, close box) on it.
    int x = std::min(wanted.x(), area.right() + 1 - frame.width());
    int y = std::min(wanted.y(), area.bottom() + 1 - frame.height());
    x = std::max(x, area.left());
    y = std::max(y, area.top());
    return {x, y};
}

QSize FrameSize(const QWidget *window)
{
    if (window->isVisible())
        return window->frameGeometry().size();
    const QWidget *framed = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!framed || !framed->isVisible())
        framed = QApplication::activeWindow();
    // Frame size less inner size gives the borders and title bar. With no other visible window to
    // measure, the margins count as zero.
    const QSize margins =
        framed && framed != window ? framed->frameGeometry().size() - framed->size() : QSize(0, 0);
    return window->size() + margins;
}

void PlaceWindow(QWidget *window, const QPoint &wanted)
{
    if (!window)
        return;
    // No screen is found when the wanted point lies off them all, for instance above the top edge;
    // the window's own screen is used then.
    const QScreen *screen = QGuiApplication::screenAt(wanted);
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // A top-level window's position is that of its frame, before it is
    // shown as well as after.
    window->move(screen ? OnScreenPosition(FrameSize(window), wanted, screen->availableGeometry()) : wanted);
}

void CenterOnScreen(QWidget *window, const QScreen *screen)
{
    if (!window || !screen)
        return;
    QRect frame(QPoint(0, 0), FrameSize(window));
    frame.moveCenter(screen->availableGeometry().center());
    PlaceWindow(window, frame.topLeft());
}

// A 400x200 window over an 800x600 one at (100, 100) goes to (300, 200). A larger window gives
// negative offsets, which PlaceWindow then corrects.
QPoint CenterOverPosition(const QSize &window, const QRect &other)
{
    return {other.left() + (other.width() - window.width()) / 2,
            other.top() + (other.height() - window.height()) / 4};
}

void CenterOver(QWidget *window, const QWidget *other)
{
    if (!window || !other)
        return;
    PlaceWindow(window, CenterOverPosition(FrameSize(window), other->frameGeometry()));
}

QPoint BesidePosition(const QSize &window, const QRect &other, const QRect &screen, int down)
{
    constexpr int Gap = 4;
    int x = other.right() + 1 + Gap;
    // On a screen 1920 wide, a window 300 wide beside one spanning 1000 to 1699 would start at
    // 1704 and end past the edge, so it goes left, to 696.
    if (x + window.width() > screen.right() + 1) {
        x = other.left() - Gap - window.width();
        if (x < screen.left())
            x = std::max(screen.left(), screen.right() + 1 - window.width());
    }
    return OnScreenPosition(window, {x, other.top() + down}, screen);
}

void PlaceBeside(QWidget *window, const QWidget *other, int down)
{
    if (!window || !other)
        return;
    PlaceWindow(window, BesidePosition(FrameSize(window), other->frameGeometry(),
                                       other->screen()->availableGeometry(), down));
}

} // namespace orvel
