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

// Runs any program with the environment given.
// input: written to the program's standard input, which is then closed.
inline RunResult runExecutable(const QString &program, const QStringList &args,
                               const QProcessEnvironment &environment, const QByteArray &input = {},
                               int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    QSignalSpy finished(&p, &QProcess::finished);
    p.start(program, args);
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

// Runs the program of the build tree.
inline RunResult runProgram(const QStringList &args, const QByteArray &input = {}, int timeoutMs = 60000)
{
    return runExecutable(QStringLiteral(ORVEL_BIN_DIR "/OrvelMobile"), args,
                         QProcessEnvironment::systemEnvironment(), input, timeoutMs);
}
