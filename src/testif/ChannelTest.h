#pragma once
// The channel test of the test interface: its settings as the test page holds
// them, the command that starts the test, the checks on the RFB level and the
// antenna gain, and the run flag behind the "Execute"/"Stop" button.

#include <QByteArray>
#include <QString>

namespace orvel {

class ChannelTest
{
public:
    enum class ChannelType
    {
        Tdm,
        OqpskMm,
        Qam16,
        OqpskBm,
        K128
    };
    enum class Modulation
    {
        Random,
        Fixed,
        Cw,
        Normal
    };

    // The test page's settings; the defaults are those of a new page.
    struct Settings
    {
        ChannelType type = ChannelType::Tdm;
        QString rxChannel = QStringLiteral("12800");
        QString txChannel = QStringLiteral("12800");
        bool rxAndTx = true; // "Rx + Tx"; false: "Rx only"
        Modulation modulation = Modulation::Fixed;
        QString rfbLevel = QStringLiteral("1.0");
        bool interleavingOff = false; // "Disable Interleaving for 16 QAM"
        QString antennaGain = QStringLiteral("12.0");
    };

    // Why a command was not built. The page resets the field named (RFB to
    // RfbReset, antenna gain to GainReset with GainMessage), beeps and
    // enables both Rx/Tx options; Unreadable only beeps and enables them.
    enum class Refusal
    {
        None,
        RfbOutOfRange,
        GainOutOfRange,
        Unreadable
    };
    static constexpr const char *RfbReset = "0";
    static constexpr const char *GainReset = "12.0";
    static constexpr const char *GainMessage = "Antenna gain between 12.0 and 17.0";

    struct Built
    {
        QByteArray command; // ends in CR LF; empty when refused
        Refusal refusal = Refusal::None;
    };
    // RFB level (rounded, halves to even) must be in 0..63, the antenna gain
    // (rounded likewise) in 12..17; both go out as typed.
    static Built BuildChannelCommand(const Settings &settings);

    static QByteArray StopCommand() { return "stop\r\n"; }

    // "Execute": a running test is stopped; otherwise the flag is set and the
    // caption reads "Stop" before the command is built, so a refused command
    // leaves the button on "Stop" and the next press sends the stop command.
    Built Execute(const Settings &settings);
    bool running() const { return m_running; }
    QString caption() const { return m_running ? QStringLiteral("Stop") : QStringLiteral("Execute"); }

private:
    bool m_running = false;
};

} // namespace orvel
