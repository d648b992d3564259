#pragma once
// A command file dropped on the test page's command line, sent to the modem
// unit one line at a time: each line becomes "command " + line + CR LF. The
// file is read one character per step, and the caller makes a step every
// PaceMs, so the file goes out at 20 characters a second at most. CR ends a
// line, LF is skipped; a last line without CR is not sent.
//
// SendCommandFile is that sending as a job: a step after each pause, until
// the file ends or the job is cancelled.

#include "link/Await.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace orvel {

class CommandFile
{
public:
    static constexpr int PaceMs = 50;

    // Reads the file (a missing file is created empty). Returns false, with
    // the reason in *why, when it cannot be read or is no regular file. Any
    // file still running is closed.
    bool open(const QString &path, QString *why = nullptr);
    bool isRunning() const { return m_running; }
    void close();

    struct Step
    {
        QByteArray send; // a whole command to send, or empty
        QString line;    // the line read so far, for the command line box
        bool finished = false;
    };
    // Reads one character. At the end of the file the file is closed and
    // finished is set.
    Step step();

    static QByteArray CommandFor(const QByteArray &line) { return "command " + line + "\r\n"; }

private:
    QByteArray m_data;
    qsizetype m_at = 0;
    bool m_running = false;
    QByteArray m_line;
};

// What the sending of a command file goes through: the line read so far
// (the command line box shows it), and the commands for the unit.
class CommandFileFront
{
public:
    virtual ~CommandFileFront() = default;
    virtual void lineRead(const QString &line) = 0;
    virtual void send(const QByteArray &command) = 0;
};

// Sends the open file, one step every PaceMs. Cancelled, it sends nothing
// more and touches neither the file nor the front again (whoever cancels
// closes the file); the result then says so.
QCoro::Task<JobResult> SendCommandFile(CommandFile &file, CommandFileFront &front, JobControl &control);

} // namespace orvel
