#pragma once
// The one way a command-line mode works on the unit: the session started
// (the unit detected and its screen session entered), the job run on it,
// the session closed. Everything runs from the program's one event loop;
// the mode's handler is itself a coroutine that main awaits.

#include <QCoro/QCoroTask>

#include <functional>

class QTextStream;

namespace orvel {

class Settings;
class TermSession;
struct ModeReport;

// Whether the job needs the screen session, runs whatever the start
// brought (the probe reports that), or works on a unit that may run no
// software to start a session with (the upload: the link is set up from the
// settings and lent without a start).
enum class SessionNeed
{
    Started,
    Any,
    NoStart
};

// The job of a command-line mode, given the started session; returns the
// exit status. A job that needs the link borrows it (TermSession::borrowLink)
// and gives it back before it returns.
using CommandJob = std::function<QCoro::Task<int>(TermSession &session)>;

// Starts the session over the stored link settings, runs the job and closes
// the session. Without a session (when `need` asks for one) the job is not
// run: the reason goes to err and the status is 1. The session's pop-ups go
// to err as one line each; when the session does not start, they are the
// report's reason too.
QCoro::Task<int> RunWithoutWindow(Settings &settings, QTextStream &err, SessionNeed need, CommandJob job,
                                  ModeReport *report = nullptr);

} // namespace orvel
