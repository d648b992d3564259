#pragma once
// A simulated modem unit on a real pseudo-terminal (and optionally loopback
// TCP), with a settings folder of its own that points the link at it.

#include "modemsim/ModemSim.h"
#include "settings/Settings.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvel;

struct SimFixture
{
    explicit SimFixture(const orvel::modemsim::SimOptions &options = {}, bool tcp = false)
        : sim(options), settings(dir.path())
    {
        if (!dir.isValid())
            qFatal("no temporary folder");
        if (!sim.openPty(dir.filePath(QStringLiteral("modem-pty"))))
            qFatal("cannot open a pseudo-terminal: %s", qPrintable(sim.errorString()));
        settings.setPortDevice(sim.pty()->path());
        if (tcp) {
            if (!sim.listenTcp(0))
                qFatal("cannot listen: %s", qPrintable(sim.errorString()));
            settings.setLan(true);
            settings.setLanAddress(QStringLiteral("127.0.0.1"));
            settings.WriteSetting(QStringLiteral("config"), QStringLiteral("lanport"),
                                  QString::number(sim.tcp()->port()));
        }
    }

    orvel::modemsim::SimUnit &unit() { return *sim.serialUnit(); }

    QTemporaryDir dir;
    orvel::modemsim::ModemSim sim;
    orvel::Settings settings;
};
