#pragma once
// The texts the test interface sends to the modem unit: entering and leaving
// its test mode, single DSP and CPU commands, and the DSP trace buttons of the
// test page, whose caption says what they send next.

#include <QByteArray>
#include <QString>

namespace orvel {

class TestCommands
{
public:
    // Cancel (Ctrl-X) then the test mode command.
    static QByteArray TestEnter() { return QByteArray(1, char(24)) + "at+whovratest\r\n"; }
    static QByteArray TestLeave() { return "quit\r\nat\r\n"; }
    // Leaving by a session restart.
    static QByteArray TestQuit() { return "quit\r\n"; }
    static QByteArray Dsp(const QString &line) { return "dsp " + line.toLatin1() + "\r\n"; }
    static QByteArray Cpu(const QString &line) { return "command " + line.toLatin1() + "\r\n"; }

    struct ShortCommand
    {
        QByteArray send; // empty for a caption that sends nothing
        QString caption; // the button's caption afterwards
    };
    // A DSP trace button by its current caption: "Debug"/"NoDebug" and
    // "Trace"/"NoTrace" send their word in lower case and flip; "Flush" and
    // "Stop" send theirs and stay.
    static ShortCommand DspShort(const QString &caption);
};

} // namespace orvel
