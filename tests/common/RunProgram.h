#pragma once
// Runs the program as its own process while the test's event loop keeps
// serving the simulated unit.

#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

struct RunResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// input: written to the program's standard input, which is then closed.
inline RunResult runProgram(const QStringList &args, const QByteArray &input = {}, int timeoutMs = 60000)
{
    QProcess p;
    QSignalSpy finished(&p, &QProcess::finished);
    p.start(QStringLiteral(ORVEL_BIN_DIR "/OrvelMobile"), args);
    p.write(input);
    p.closeWriteChannel();
    if (!finished.wait(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
