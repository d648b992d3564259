#include "app/Probe.h"

#include "session/TermSession.h"
#include "settings/Settings.h"

#include <QTextStream>

namespace orvel {

namespace {

// No window is active: the session does not start its first connect by
// itself, the probe restarts it as the Mode menu would.
class ProbeFront : public SessionFront
{
public:
    bool frontActive() const override { return false; }
};

} // namespace

ProbeReport RunProbe(Settings &settings, QTextStream *failures)
{
    ProbeFront front;
    TermSession session(settings);
    session.setFront(&front);
    if (failures) {
        QObject::connect(&session, &TermSession::popUp, &session, [failures](const QString &text) {
            *failures << QString(text).replace(QLatin1Char('|'), QLatin1Char(' ')) << '\n';
            failures->flush();
        });
    }
    session.Start();

    ProbeReport report;
    const LinkChannel &link = session.link();
    report.device = link.lanAccess()
                        ? QStringLiteral("LAN %1:%2").arg(settings.lanAddress(), settings.lanPort())
                        : link.serialDevice();
    session.state_await_hml_intro();
    const ModemDetector &detector = session.detector();
    report.detection = session.lastDetection();
    if (report.detection == QLatin1String("busy"))
        report.busyReason = link.openFailure().reason();
    report.model = detector.TerminalModel();
    report.title = detector.ModelTitle();
    report.sessionStarted = session.state() == TerminalState::Session;
    report.upgradeVisible = detector.upgradeVisible();
    report.upgradeEnabled = detector.upgradeEnabled();

    // Leave the unit as the window leaves it at shutdown: its screen
    // cancelled, the link closed.
    session.Close();
    return report;
}

void PrintProbeReport(const ProbeReport &r, QTextStream &out)
{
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

} // namespace orvel
