#include "app/Probe.h"

#include "link/LinkChannel.h"
#include "link/ModemDetector.h"
#include "link/SerialPorts.h"
#include "settings/Settings.h"

#include <QTextStream>

namespace orvel {

namespace {

// A host that keeps everything in the receive buffer for the pollers, as the
// terminal window does while it connects.
class ConnectingHost : public LinkHost
{
public:
    TerminalState terminalState() const override { return TerminalState::Connecting; }
    void setDataSeen() override {}
    void InboundDispatch() override {}
};

} // namespace

ProbeReport RunProbe(Settings &settings)
{
    ConnectingHost host;
    LinkChannel link(settings);
    link.setHost(&host);
    ApplySerialSettings(link, settings);
    link.LinkClose();

    ModemDetector detector(link, settings);
    ProbeReport report;
    report.device = link.lanAccess()
                        ? QStringLiteral("LAN %1:%2").arg(settings.lanAddress(), settings.lanPort())
                        : link.serialDevice();
    report.detection = detector.DetectModem();
    report.model = detector.TerminalModel();
    report.title = detector.ModelTitle();
    if (report.detection == QLatin1String("ok"))
        report.sessionStarted = detector.StartHmlSession();
    report.upgradeVisible = detector.upgradeVisible();
    report.upgradeEnabled = detector.upgradeEnabled();

    // Leave the unit as found: its screen cancelled, the link closed.
    if (report.sessionStarted)
        link.LinkCancel();
    link.LinkClose();
    return report;
}

void PrintProbeReport(const ProbeReport &r, QTextStream &out)
{
    out << "link: " << (r.device.isEmpty() ? QStringLiteral("(no serial device)") : r.device) << '\n';
    out << "detection: " << r.detection << '\n';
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
