#include "app/DemoUnit.h"

#include "app/InstallLayout.h"

#include "link/Await.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace orvel {

DemoUnit::DemoUnit(QObject *parent) : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

DemoUnit::~DemoUnit()
{
    // The program's event loop has ended when the unit goes with it: nothing
    // else runs any more, and the simulated unit gets its chance to end
    // cleanly before it is killed.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(2000))
        m_process.kill();
}

QString DemoUnit::simulatorProgram()
{
    return FindSimulator(QCoreApplication::applicationDirPath());
}

QCoro::Task<bool> DemoUnit::start(const QString &folder, const QStringList &extraArguments)
{
    const QString program = simulatorProgram();
    if (program.isEmpty()) {
        m_error =
            QStringLiteral("The simulated modem unit is missing (looked for %1).")
                .arg(SimulatorCandidates(QCoreApplication::applicationDirPath()).join(QLatin1String(", ")));
        co_return false;
    }
    const QString link = folder + QStringLiteral("/modem-pty");
    // However this program ends (asked to, or crashed), the simulated unit
    // ends with it instead of running on without anyone to talk to.
    m_process.setChildProcessModifier([parent = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
    });
    m_process.start(program, QStringList{QStringLiteral("--link"), link} + extraArguments);

    // Its "pty: PATH" line, or its end, within 10 s.
    detail::Wake wake;
    const auto wakeUp = [&wake] { emit wake.woken(); };
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wake, wakeUp);
    connect(&m_process, &QProcess::readyReadStandardOutput, &wake, wakeUp);
    connect(&m_process, &QProcess::finished, &wake, wakeUp);
    connect(&m_process, &QProcess::errorOccurred, &wake, wakeUp);
    limit.start(10000);
    QByteArray out;
    while (limit.isActive() && m_process.state() != QProcess::NotRunning) {
        out += m_process.readAllStandardOutput();
        if (out.startsWith("pty: ") && out.contains('\n')) {
            m_device = QString::fromLocal8Bit(out.mid(5, out.indexOf('\n') - 5));
            co_return true;
        }
        co_await wake.next();
    }
    m_error = QStringLiteral("The simulated modem unit did not start.");
    co_await stop();
    co_return false;
}

QCoro::Task<void> DemoUnit::stop()
{
    using namespace std::chrono_literals;
    if (m_process.state() == QProcess::NotRunning)
        co_return;
    m_process.terminate();
    const bool finished = co_await qCoro(m_process).waitForFinished(2s);
    if (!finished)
        m_process.kill();
    co_await qCoro(m_process).waitForFinished(1s);
}

} // namespace orvel
