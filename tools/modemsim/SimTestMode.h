#pragma once
// The simulated unit's test mode, entered with the test mode command: single
// DSP and CPU commands, the channel test and the DSP trace switches, each
// answered with a plausible line and OK; "quit" leaves it.

#include <QByteArray>
#include <QList>

namespace orvel::modemsim {

class SimTestMode
{
public:
    struct Reply
    {
        QList<QByteArray> lines; // each sent as the unit answers a command
        bool leave = false;      // the unit goes back to command mode
    };

    Reply answer(const QByteArray &line);
    bool channelTestRunning() const { return m_channelTest; }

private:
    bool m_channelTest = false;
};

} // namespace orvel::modemsim
