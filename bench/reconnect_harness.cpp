// A serial adapter pulled and plugged back in: the simulated unit's
// pseudo-terminal is hung up in a running session and opened again on the
// same link path a second later. Prints, for each of ten rounds, how long the
// session took to be back after the device returned, and the median and the
// longest. Asserts nothing.

#include "modemsim/ModemSim.h"
#include "session/TermSession.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace orvel;

namespace {

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    modemsim::ModemSim sim({});
    const QString link = dir.filePath(QStringLiteral("modem-pty"));
    if (!sim.openPty(link))
        return 1;
    Settings settings(dir.path());
    settings.setPortDevice(link);
    TermSession session(settings);
    session.state_await_hml_intro();
    if (session.state() != TerminalState::Session) {
        std::fprintf(stderr, "no session to begin with\n");
        return 1;
    }
    bool entered = false;
    QObject::connect(&session, &TermSession::sessionEntered, &session, [&entered] { entered = true; });
    QList<double> seconds;
    for (int round = 1; round <= 10; ++round) {
        sim.pty()->hangUp();
        entered = false;
        waitFor([] { return false; }, 1000);
        if (!sim.openPty(link))
            return 1;
        QElapsedTimer back;
        back.start();
        const bool ok = waitFor([&] { return entered && session.state() == TerminalState::Session; }, 20000);
        const double s = double(back.nsecsElapsed()) / 1e9;
        std::printf("round %d: %s after %.2f s\n", round, ok ? "session back" : "NO SESSION", s);
        seconds << s;
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("median %.2f s, longest %.2f s\n", (seconds[4] + seconds[5]) / 2, seconds.last());
    return 0;
}
