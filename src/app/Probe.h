#pragma once
// The link check behind "OrvelMobile --probe": detects the modem unit and
// starts its screen session with the stored settings, without a window.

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
    QString device; // what was opened: "LAN host:port" or the serial device
};

ProbeReport RunProbe(Settings &settings);
void PrintProbeReport(const ProbeReport &report, QTextStream &out);

} // namespace orvel
