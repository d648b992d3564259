#include "app/DemoUnit.h"

#include "app/InstallLayout.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace orvel {

DemoUnit::DemoUnit(QObject *parent) : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

DemoUnit::~DemoUnit()
{
    stop();
}

QString DemoUnit::simulatorProgram()
{
    return FindSimulator(QCoreApplication::applicationDirPath());
}

bool DemoUnit::start(const QString &folder, const QStringList &extraArguments)
{
    const QString program = simulatorProgram();
    if (program.isEmpty()) {
        m_error =
            QStringLiteral("The simulated modem unit is missing (looked for %1).")
                .arg(SimulatorCandidates(QCoreApplication::applicationDirPath()).join(QLatin1String(", ")));
        return false;
    }
    const QString link = folder + QStringLiteral("/modem-pty");
    m_process.start(program, QStringList{QStringLiteral("--link"), link} + extraArguments);

    // Wait for its "pty: PATH" line, or its end.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&m_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
    connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&m_process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    limit.start(10000);
    QByteArray out;
    while (limit.isActive() && m_process.state() != QProcess::NotRunning) {
        out += m_process.readAllStandardOutput();
        if (out.startsWith("pty: ") && out.contains('\n')) {
            m_device = QString::fromLocal8Bit(out.mid(5, out.indexOf('\n') - 5));
            return true;
        }
        loop.exec();
    }
    m_error = QStringLiteral("The simulated modem unit did not start.");
    stop();
    return false;
}

void DemoUnit::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(2000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

} // namespace orvel
