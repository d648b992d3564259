// Measures the terminal window against the simulated modem unit over a
// pseudo-terminal: how long start-up takes until the unit's first screen and
// its first menu are drawn, and the CPU cost of applying one menu screen and
// one full text screen. Prints figures; asserts nothing.

#include "app/frmTerm.h"
#include "modemsim/HmlBytes.h"
#include "modemsim/ModemSim.h"
#include "session/TermSession.h"
#include "session/ui/TermScreen.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>

using namespace orvel;
using orvel::modemsim::HmlPacket;
using orvel::modemsim::VtCursorTo;

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(1);
    return done();
}

QByteArray menuScreen(int n)
{
    QByteArray payload = "<Title>Main menu " + QByteArray::number(n);
    for (int i = 1; i <= 12; ++i)
        payload += '<' + QByteArray::number(i) + '>' + QByteArray::number(i).rightJustified(3, '0') +
                   "Entry " + QByteArray::number(i) + '|' + QByteArray::number(i);
    return HmlPacket("<MenuScreen>", payload + "<INDEXLINE>3");
}

QByteArray textScreen(int n)
{
    QByteArray out = HmlPacket("<TextScreen>");
    for (int row = 2; row <= 8; ++row)
        out += VtCursorTo(row, 2) + "Row " + QByteArray::number(row) + " of screen " + QByteArray::number(n) +
               " ..................";
    return out + HmlPacket("<Paint>") + HmlPacket("<Sk>", "Menu|Mail|Status|Info") + VtCursorTo(9, 2);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    orvel::modemsim::ModemSim sim({});
    if (!sim.openPty(dir.filePath(QStringLiteral("modem-pty")))) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    Settings settings(dir.path());
    settings.setPortDevice(sim.pty()->path());

    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    TermSession session(settings);
    session.Start();
    frmTerm window(settings, session);
    window.closeSession = [&session] { return session.Close(); };
    window.show();
    window.activateWindow();
    TermScreen &screen = *window.findChild<TermScreen *>(QStringLiteral("TermScreen"));
    if (!waitFor([&] { return !screen.displayLine(0).trimmed().isEmpty() || screen.menuShown(); })) {
        std::fprintf(stderr, "no screen drawn\n");
        return 1;
    }
    const qint64 firstScreen = wall.elapsed();
    // The session start asks twice for a redraw (ESC, Ctrl-R, ESC); the key goes after both.
    waitFor([&] { return sim.serialUnit()->received().count("\x1b\x12\x1b") >= 2; });
    QTest::qWait(50);
    session.link().LinkSend(QByteArray(1, char(21))); // soft key 1 of the idle screen: the main menu
    if (!waitFor([&] { return screen.menuShown(); })) {
        std::fprintf(stderr, "no menu drawn\n");
        return 1;
    }
    const qint64 firstMenu = wall.elapsed();
    const double startCpu = cpuSeconds() - cpu0;
    std::printf("start-up: first screen drawn after %lld ms, first menu (after the menu key) at %lld ms (CPU "
                "%.0f ms)\n",
                firstScreen, firstMenu, startCpu * 1000);

    // Apply screens straight from the receive buffer, as an arrival would.
    auto measure = [&](const char *what, const std::function<QByteArray(int)> &make, int rounds) {
        const double c0 = cpuSeconds();
        QElapsedTimer w;
        w.start();
        for (int i = 0; i < rounds; ++i) {
            session.link().rx().RxAppend(make(i));
            session.InboundDispatch();
        }
        const double cpu = (cpuSeconds() - c0) / rounds;
        std::printf("%s: %.0f us CPU per screen, %.1f ms wall per screen (%d screens)\n", what, cpu * 1e6,
                    double(w.elapsed()) / rounds, rounds);
    };
    measure("menu screen (12 entries)", menuScreen, 200);
    measure("text screen (7 rows, soft keys)", textScreen, 2000);
    window.close();
    waitFor([&] { return window.closed(); });
    return 0;
}
