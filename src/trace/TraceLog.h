#pragma once
// One trace log file: "trace.log" of the trace window or a channel window's
// own log. Starting a log first keeps the previous one as "prev.log", then
// starts the file afresh. Writes are buffered; flush() hands them to the
// system, and stopping (or destroying the log) closes the file, so nothing
// written is lost. Files that cannot be copied or opened are passed over:
// logging stays on and the writes go nowhere.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace orvel {

class TraceLog
{
public:
    // path: the log; prevPath: where the previous log is kept.
    TraceLog(const QString &path, const QString &prevPath);

    const QString &path() const { return m_path; }
    // A new path takes effect at the next start.
    void setPath(const QString &path) { m_path = path; }
    bool isLogging() const { return m_logging; }

    void start();
    void stop();
    // Logging := not logging; returns the new state.
    bool toggle();
    void write(const QByteArray &bytes);
    void flush();

private:
    QString m_path;
    QString m_prevPath;
    QFile m_file;
    bool m_logging = false;
};

} // namespace orvel
