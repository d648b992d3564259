// A serial adapter pulled and plugged back in: the simulated unit's
// pseudo-terminal is hung up in a running session and opened again on the
// same link path a second later, the unit behind it still in its screen
// session. Prints, for each of ten rounds, how long the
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
#include <memory>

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
    // How long the adapter stays out, in seconds (default 1): beyond the
    // watchdog's period the watchdog's own restart meets the return too.
    const QStringList args = app.arguments();
    const int outageMs = args.size() > 1 ? int(args.at(1).toDouble() * 1000) : 1000;
    // "restart": the unit is switched off with the adapter and comes back
    // fresh, out of its screen session, instead of going on behind it.
    const bool restart = args.size() > 2 && args.at(2) == QLatin1String("restart");
    QTemporaryDir dir;
    auto sim = std::make_unique<modemsim::ModemSim>(modemsim::SimOptions{});
    const QString link = dir.filePath(QStringLiteral("modem-pty"));
    if (!sim->openPty(link))
        return 1;
    Settings settings(dir.path());
    settings.setPortDevice(link);
    TermSession session(settings);
    // As with the terminal window: shown, so that the session keeps seeking
    // contact and tells what it finds.
    struct ShownFront : SessionFront
    {
        bool frontVisible() const override { return true; }
    } front;
    session.setFront(&front);
    session.state_await_hml_intro();
    if (!waitFor([&] { return session.state() == TerminalState::Session; }, 20000)) {
        std::fprintf(stderr, "no session to begin with\n");
        return 1;
    }
    bool entered = false;
    QObject::connect(&session, &TermSession::sessionEntered, &session, [&entered] { entered = true; });
    QStringList popUps;
    QObject::connect(&session, &TermSession::popUp, &session,
                     [&popUps](const QString &text) { popUps << text; });
    QList<double> seconds;
    for (int round = 1; round <= 10; ++round) {
        entered = false;
        if (restart) {
            sim.reset();
            waitFor([] { return false; }, outageMs);
            sim = std::make_unique<modemsim::ModemSim>(modemsim::SimOptions{});
            if (!sim->openPty(link))
                return 1;
        } else {
            sim->pullPty();
            waitFor([] { return false; }, outageMs);
            if (!sim->plugPty(link))
                return 1;
        }
        QElapsedTimer back;
        back.start();
        const bool ok = waitFor([&] { return entered && session.state() == TerminalState::Session; }, 20000);
        const double s = double(back.nsecsElapsed()) / 1e9;
        std::printf("round %d: %s after %.2f s%s%s\n", round, ok ? "session back" : "NO SESSION", s,
                    popUps.isEmpty() ? "" : ", pop-up: ", qPrintable(popUps.join(QStringLiteral(" / "))));
        popUps.clear();
        seconds << s;
        // A while in the session before the next pull, as an operator would.
        waitFor([] { return false; }, 500 + 700 * (round % 4));
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("median %.2f s, longest %.2f s\n", (seconds[4] + seconds[5]) / 2, seconds.last());
    return 0;
}
