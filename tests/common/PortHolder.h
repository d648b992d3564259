#pragma once
// Runs the porthold helper: another process that holds a serial port open.

#include <QProcess>
#include <QTest>

struct PortHolder
{
    explicit PortHolder(const QString &device)
    {
        process.start(QStringLiteral(ORVEL_BIN_DIR "/porthold"), {device});
        if (!process.waitForReadyRead(5000) || !process.readAllStandardOutput().startsWith("held"))
            qFatal("porthold did not take the port");
    }
    ~PortHolder() { release(); }
    void release()
    {
        process.kill();
        process.waitForFinished(2000);
    }
    QProcess process;
};
