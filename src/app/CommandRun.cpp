#include "app/CommandRun.h"

#include "app/ModeReport.h"
#include "session/TermSession.h"

#include <QTextStream>

namespace orvel {

namespace {

// No window is active: the session's first connect is started by hand, and
// every question of the session is answered No.
class CommandSessionFront : public SessionFront
{
public:
    bool frontActive() const override { return false; }
};

} // namespace

QCoro::Task<int> RunWithoutWindow(Settings &settings, QTextStream &err, SessionNeed need, CommandJob job,
                                  ModeReport *report)
{
    CommandSessionFront front;
    TermSession session(settings);
    session.setFront(&front);
    QStringList told;
    QObject::connect(&session, &TermSession::popUp, &session, [&err, &told](const QString &text) {
        told << QString(text).replace(QLatin1Char('|'), QLatin1Char(' '));
        err << told.constLast() << Qt::endl;
    });
    if (need != SessionNeed::NoStart) {
        co_await session.Start();
        co_await session.state_await_hml_intro();
    }
    int status = 1;
    if (need == SessionNeed::Started && session.state() != TerminalState::Session) {
        const QString none = QStringLiteral("No terminal session with the modem unit; nothing was done.");
        err << none << Qt::endl;
        if (report) {
            for (const QString &text : std::as_const(told))
                report->fail(text);
            report->fail(none);
        }
    } else {
        status = co_await job(session);
    }
    // The session is destroyed only after its close has run to the end.
    co_await session.Close();
    co_return status;
}

} // namespace orvel
