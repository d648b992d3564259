#pragma once
// The terminal window on a simulated modem unit over a pseudo-terminal, with
// the operator's dialogs recorded and answered instead of shown.

#include "app/TermScreen.h"
#include "app/frmTerm.h"
#include "common/ScriptedDialogs.h"
#include "common/SimFixture.h"
#include "modemsim/HmlBytes.h"

#include <QLabel>
#include <QTest>

#include <memory>
#include <optional>

using namespace orvel;

namespace termtest {

using orvel::modemsim::HmlPacket;
using orvel::modemsim::SimOptions;

// Waits until no transition of the window's session runs: a menu entry
// starts one and returns, the transition runs on from the event loop.
inline bool settle(frmTerm &window, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&window] { return !window.session().inTransition(); }, timeoutMs);
}

struct Terminal
{
    // The window's questions are answered Yes, or No when answerYes is false;
    // a question whose Yes does harm is answered No unless a test says
    // otherwise, and no password is given.
    explicit Terminal(const SimOptions &options = {}, bool answerYes = true) : fixture(options)
    {
        if (!answerYes)
            dialogs.standing[orvel::testing::ScriptedDialogs::Kind::Question] = OperatorDialogs::Answer::No;
        window = std::make_unique<frmTerm>(fixture.settings, dialogs);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window not active");
        // On a loaded machine the 100 ms start timer may fire before the
        // window became active, and the first connect then waits for the
        // operator. Run it as the timer would have, now that it is active.
        // While the start itself still runs, its timer is yet to come.
        TermSession &session = window->session();
        if (!session.inTransition() && !session.startTimer().isActive() &&
            session.lastDetection().isEmpty() && session.state() == TerminalState::Connecting)
            session.FirstConnect();
    }
    // The window goes only once its session has closed: a transition still
    // running must not outlive the session.
    ~Terminal()
    {
        if (window)
            closeWindow(*window);
    }
    static void closeWindow(frmTerm &w)
    {
        w.close();
        if (!QTest::qWaitFor([&w] { return w.closed(); }, 20000))
            qWarning("the terminal window did not close");
    }
    TermScreen &screen() { return *window->screen(); }
    bool settle() { return termtest::settle(*window); }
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
    std::unique_ptr<frmTerm> window;

private:
    int m_mark = 100;
};

} // namespace termtest

// Waits for the session and for the unit's answer to both redraw requests of
// its start, so that what a test streams afterwards is not painted over.
#define WAIT_FOR_SESSION(t)                                                                                  \
    do {                                                                                                     \
        QTRY_COMPARE_WITH_TIMEOUT((t).window->terminalState(), TerminalState::Session, 10000);               \
        QTRY_VERIFY((t).unit().received().count("\x1b\x12\x1b") >= 2);                                       \
        (t).stream({});                                                                                      \
    } while (false)
