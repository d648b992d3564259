#pragma once
// The link check behind "OrvelMobile --probe": the terminal session without a
// window, started with the stored settings and restarted as the Mode menu's
// "Terminal MMI" does; then shut down as the window would.

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

class QTextStream;

namespace orvel {

class Settings;

struct ProbeReport
{
    QString detection; // "ok", "none", "check speed", "busy"
    int model = 7;
    QString title;
    bool upgradeVisible = true;
    bool upgradeEnabled = true;
    bool sessionStarted = false;
    QString device;     // what was opened: "LAN host:port" or the serial device
    QString busyReason; // why the serial port did not open ("busy")
};

// The session's pop-up messages (why it did not start) go to failures when given.
QCoro::Task<ProbeReport> RunProbe(Settings &settings, QTextStream &failures);
void PrintProbeReport(const ProbeReport &report, QTextStream &out);
// The report as named fields: link, detection (with busy_reason), model,
// title, upgrade_menu {visible, enabled} and session_started.
QJsonObject ProbeJson(const ProbeReport &report);

} // namespace orvel
