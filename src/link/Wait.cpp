/*
 * Waits on a nested event loop that a single-shot timer ends, so events are still delivered
 * meanwhile.
 */
#include "link/Wait.h"

#include <QEventLoop>
#include <QTimer>

#include <cmath>

namespace orvel {

void WaitSeconds(double seconds)
{
    // Zero or negative seconds give 0 ms; 0.25 gives 250.
    const int ms = seconds > 0 ? int(std::lround(seconds * 1000.0)) : 0;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

} // namespace orvel
