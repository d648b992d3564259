// The terminal window's bulletin log and the view entries that follow the
// settings whenever the window comes to the front.

#include "app/TermMenus.h"
#include "app/frmTerm.h"
#include "base/TextUtil.h"
#include "print/ui/Printouts.h"
#include "session/ui/TermScreen.h"
#include "settings/Settings.h"
#include "trace/ui/TraceController.h"

#include <QAction>
#include <QTimer>

namespace orvel {

void frmTerm::buildBulletinLog()
{
    BulletinScreen screen;
    screen.displayLine = [this](int line) { return m_screen->displayLine(line); };
    screen.positionText = [this] { return m_screen->positionText(); };
    screen.popUp = [this](const QString &text) { m_screen->ShowPopUp(text); };
    m_bulletin = std::make_unique<BulletinLog>(m_settings, m_session.keys(), std::move(screen));
    // The tick looks at the state itself, so the check keeps its interval
    // across the panel modes instead of stopping with their timers.
    m_logCheck = new QTimer(this);
    m_logCheck->setObjectName(QStringLiteral("logCheck"));
    m_logCheck->setInterval(BulletinLog::CheckIntervalMs);
    connect(m_logCheck, &QTimer::timeout, this, &frmTerm::LogCheck);
    m_logCheck->start();
}

void frmTerm::windowActivated()
{
    m_menus->trace->setChecked(m_trace->traceActive());
    const bool gps = m_settings.showGps();
    m_menus->showGps->setChecked(gps);
    m_screen->setGpsShown(gps);
    if (!m_logCheck->isActive())
        m_logCheck->start();
}

void frmTerm::LogCheck()
{
    if (m_settings.loggingActive() && m_session.state() == TerminalState::Session &&
        !Like(m_screen->displayLine(3), QStringLiteral("*PIN*"))) {
        const QDateTime now = QDateTime::currentDateTime();
        if (m_bulletin->LogDue(now)) {
            // The next check counts from the end of this log.
            QCoro::connect(m_bulletin->GenerateTestLogs(printSink()), this, [this, now](const JobResult &) {
                printSink().SaveLogToFile(BulletinLog::FileName(now));
                m_logCheck->start();
            });
            return;
        }
    }
    m_logCheck->start();
}

} // namespace orvel
