#pragma once
// The terminal window on a simulated modem unit over a pseudo-terminal, with
// the operator's dialogs recorded and answered instead of shown.

#include "app/TermKeyboard.h"
#include "app/TermMenus.h"
#include "app/frmTerm.h"
#include "common/Child.h"
#include "common/ScriptedDialogs.h"
#include "common/SimFixture.h"
#include "modemsim/HmlBytes.h"
#include "session/ui/TermScreen.h"

#include <QAction>
#include <QLabel>
#include <QTest>

#include <memory>
#include <optional>

using namespace orvel;

namespace termtest {

using orvel::modemsim::HmlPacket;
using orvel::modemsim::SimOptions;

// Waits until no transition of the session runs: a menu entry starts one
// and returns, the transition runs on from the event loop.
inline bool settle(TermSession &session, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&session] { return !session.inTransition(); }, timeoutMs);
}

// An entry of the terminal window's menus, found by its object name.
inline QAction *menuEntry(const QWidget &window, const QString &name)
{
    return Child<QAction>(window, name);
}
inline QAction *menuEntry(const QWidget &window, const char *name)
{
    return menuEntry(window, QLatin1String(name));
}

struct Terminal
{
    // The window's questions are answered Yes, or No when answerYes is false;
    // a question whose Yes does harm is answered No unless a test says
    // otherwise, and no password is given.
    explicit Terminal(const SimOptions &options = {}, bool answerYes = true)
        : fixture(options), session(fixture.settings)
    {
        if (!answerYes)
            dialogs.standing[orvel::testing::ScriptedDialogs::Kind::Question] = OperatorDialogs::Answer::No;
        // Started by its owner, as the program starts it, before the window.
        session.Start();
        window = std::make_unique<frmTerm>(fixture.settings, session, dialogs);
        window->closeSession = [this] { return session.Close(); };
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window not active");
        // On a loaded machine the 100 ms start timer may fire before the
        // window became active, and the first connect then waits for the
        // operator. Run it as the timer would have, now that it is active.
        // While the start itself still runs, its timer is yet to come.
        if (!session.inTransition() && !session.startTimer().isActive() &&
            session.lastDetection().isEmpty() && session.state() == TerminalState::Connecting)
            session.FirstConnect();
    }
    // The window goes only once its session has closed: a transition still
    // running must not outlive the session. A test that took the window away
    // leaves the session to be closed here.
    ~Terminal()
    {
        if (window)
            closeWindow(*window);
        window.reset();
        if (!session.closing())
            QCoro::waitFor(session.Close());
    }
    static void closeWindow(frmTerm &w)
    {
        w.close();
        if (!QTest::qWaitFor([&w] { return w.closed(); }, 20000))
            qWarning("the terminal window did not close");
    }
    TermScreen &screen() { return *window->findChild<TermScreen *>(QStringLiteral("TermScreen")); }
    TermKeyboard &keyboard() { return *window->findChild<TermKeyboard *>(QStringLiteral("keyboard")); }
    bool settle() { return termtest::settle(session); }
    // What the window told and asked the operator, in order.
    QStringList prompts() const { return dialogs.texts(); }
    orvel::modemsim::SimUnit &unit() { return fixture.unit(); }
    // Sends bytes from the unit and waits until the window applied them.
    void stream(const QByteArray &bytes)
    {
        const QByteArray mark = "mark " + QByteArray::number(++m_mark);
        unit().send(bytes + HmlPacket("<gpshead>", mark));
        QTRY_COMPARE_WITH_TIMEOUT(screen().statusLabel("lblHeading")->text(), QString::fromLatin1(mark),
                                  5000);
    }

    SimFixture fixture;
    orvel::testing::ScriptedDialogs dialogs;
    // The session outlives its window, as in the program.
    TermSession session;
    std::unique_ptr<frmTerm> window;

private:
    int m_mark = 100;
};

} // namespace termtest

// Waits for the session and for the unit's answer to both redraw requests of
// its start, so that what a test streams afterwards is not painted over.
#define WAIT_FOR_SESSION(t)                                                                                  \
    do {                                                                                                     \
        QTRY_COMPARE_WITH_TIMEOUT((t).session.state(), TerminalState::Session, 10000);                       \
        QTRY_VERIFY((t).unit().received().count("\x1b\x12\x1b") >= 2);                                       \
        (t).stream({});                                                                                      \
    } while (false)
