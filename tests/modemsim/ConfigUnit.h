#pragma once
// A simulated unit fed lines directly, its output collected, for the tests of
// the configuration interface.

#include "modemsim/SimUnit.h"

#include <QByteArrayList>
#include <QTest>

// What the terminal sends to enter the interface.
inline const QByteArray ConfigEnter = "at+whovraconfig\r\n\r\n";

// A unit whose output is collected, piece by piece.
struct ConfigUnit
{
    explicit ConfigUnit(const orvel::modemsim::SimOptions &options = {}) : unit(options)
    {
        QObject::connect(&unit, &orvel::modemsim::SimUnit::transmit, &unit, [this](const QByteArray &b) {
            out += b;
            pieces << b;
        });
    }
    // Sends the line with CR LF; returns what the unit sent at once.
    QByteArray say(const QByteArray &line)
    {
        out.clear();
        pieces.clear();
        unit.receive(line + "\r\n");
        return out;
    }
    bool enter()
    {
        say(ConfigEnter);
        return out.contains("<CONFIG ACTIVE>") && unit.mode() == orvel::modemsim::SimUnit::Mode::Config;
    }
    // Enters the interface and logs in with the default password.
    bool enterAsOwner() { return enter() && say("trypwd hovra").contains("PWDOK"); }
    // Waits, pumping events, until the output holds the text.
    bool waitFor(const QByteArray &text)
    {
        return QTest::qWaitFor([&] { return out.contains(text); }, 3000);
    }
    orvel::modemsim::SimUnit unit;
    QByteArray out;
    QByteArrayList pieces;
};
