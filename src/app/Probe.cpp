/*
 * Runs a session without a window, copies what it found into a plain report and prints that report
 * as text or JSON. The copy is made inside the session's callback, while the link and the detector
 * exist; the two output functions need nothing but the report. Both give model, title and upgrade
 * menu only when detection is "ok", because otherwise those fields may hold mere defaults.
 */
#include "app/Probe.h"

#include "app/CommandRun.h"
#include "session/TermSession.h"
#include "settings/Settings.h"

#include <QTextStream>

namespace orvel {

QCoro::Task<ProbeReport> RunProbe(Settings &settings, QTextStream &failures)
{
    ProbeReport report;
    // The callback may hold report by reference because this coroutine's frame lives until the
    // awaited run ends. The run's status is not used: if the callback is never reached, the report
    // keeps its defaults, with an empty detection and no session started.
    co_await RunWithoutWindow(
        settings, failures, SessionNeed::Any, [&report, &settings](TermSession &session) -> QCoro::Task<int> {
            const LinkChannel &link = session.link();
            // Both values go into one arg call, so a percent sign in the address is not taken for
            // a place marker.
            report.device = link.lanAccess()
                                ? QStringLiteral("LAN %1:%2")
                                      .arg(settings.lanAddress(), QString::number(link.remotePort()))
                                : link.serialDevice();
            const ModemDetector &detector = session.detector();
            report.detection = session.lastDetection();
            if (report.detection == QLatin1String("busy"))
                report.busyReason = link.openFailure().reason();
            report.model = detector.TerminalModel();
            report.title = detector.ModelTitle();
            report.sessionStarted = session.state() == TerminalState::Session;
            report.upgradeVisible = detector.upgradeVisible();
            report.upgradeEnabled = detector.upgradeEnabled();
            co_return 0;
        });
    co_return report;
}

void PrintProbeReport(const ProbeReport &r, QTextStream &out)
{
    // The placeholder is for readers of the text only; ProbeJson gives an empty link as an empty
    // string.
    out << "link: " << (r.device.isEmpty() ? QStringLiteral("(no serial device)") : r.device) << '\n';
    out << "detection: " << r.detection;
    if (!r.busyReason.isEmpty())
        out << " (" << r.busyReason << ')';
    out << '\n';
    if (r.detection == QLatin1String("ok")) {
        out << "model: " << r.model << '\n';
        out << "title: \"" << r.title << "\"\n";
        out << "upgrade menu: " << (r.upgradeVisible ? "visible" : "hidden") << ", "
            << (r.upgradeEnabled ? "enabled" : "disabled") << '\n';
    }
    out << "session: " << (r.sessionStarted ? "started" : "not started") << '\n';
    out.flush();
}

QJsonObject ProbeJson(const ProbeReport &r)
{
    QJsonObject o{{QStringLiteral("link"), r.device},
                  {QStringLiteral("detection"), r.detection},
                  {QStringLiteral("session_started"), r.sessionStarted}};
    // The key is left out when there is no reason, so a reader must not count on it.
    if (!r.busyReason.isEmpty())
        o.insert(QStringLiteral("busy_reason"), r.busyReason);
    if (r.detection == QLatin1String("ok")) {
        o.insert(QStringLiteral("model"), r.model);
        o.insert(QStringLiteral("title"), r.title);
        o.insert(QStringLiteral("upgrade_menu"), QJsonObject{{QStringLiteral("visible"), r.upgradeVisible},
                                                             {QStringLiteral("enabled"), r.upgradeEnabled}});
    }
    return o;
}

} // namespace orvel
