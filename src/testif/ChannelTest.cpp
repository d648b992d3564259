/*
 * Builds the text command that starts a channel test and alternates between start and stop.
 * Execute consults the run flag, then either returns the stop command or hands the settings to
 * BuildChannelCommand. That joins the fields in a fixed order and returns no command once a level
 * or gain check fails.
 */
#include "testif/ChannelTest.h"

#include "base/Numbers.h"

#include <cmath>
#include <optional>

namespace orvel {

namespace {

// The code carries its own trailing blank, so the caller adds no separator after it.
QByteArray TypeCode(ChannelTest::ChannelType type)
{
    switch (type) {
    case ChannelTest::ChannelType::Tdm:
        return "tdm ";
    case ChannelTest::ChannelType::OqpskMm:
        return "scpc ";
    case ChannelTest::ChannelType::Qam16:
        return "hsd ";
    case ChannelTest::ChannelType::OqpskBm:
        return "bmscpc ";
    case ChannelTest::ChannelType::K128:
        return "hsd128 ";
    }
    return {};
}

QByteArray ModulationCode(ChannelTest::Modulation modulation)
{
    switch (modulation) {
    case ChannelTest::Modulation::Random:
        return "2 ";
    case ChannelTest::Modulation::Fixed:
        return "3 ";
    case ChannelTest::Modulation::Cw:
        return "1 ";
    case ChannelTest::Modulation::Normal:
        return "0 ";
    }
    return {};
}

// The whole text as a number rounded to an integer, halves to even; nothing for
// a text that is not a number.
std::optional<double> Rounded(const QString &text)
{
    const std::optional<double> v = WholeNumber(text);
    // A NaN compares false with both bounds and would pass the range checks, so it counts as
    // unreadable.
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return RoundHalfEven(*v);
}

} // namespace

ChannelTest::Built ChannelTest::BuildChannelCommand(const Settings &s)
{
    QByteArray text = TypeCode(s.type) + s.rxChannel.toLatin1() + ' ' + s.txChannel.toLatin1() + ' ';
    const std::optional<double> level = Rounded(s.rfbLevel);
    if (!level)
        return {{}, Refusal::Unreadable};
    // The rounded value decides: 63.4 passes as 63, 63.5 becomes 64 and is refused.
    if (*level < 0 || *level >= 64)
        return {{}, Refusal::RfbOutOfRange};
    text += s.rfbLevel.toLatin1() + ' ' + ModulationCode(s.modulation) + (s.rxAndTx ? "1 " : "0 ") +
            (s.interleavingOff ? "1 " : "0 ");
    const std::optional<double> gain = Rounded(s.antennaGain);
    if (!gain)
        return {{}, Refusal::Unreadable};
    // Halves go to even, so 11.5 passes as 12 but 17.5 becomes 18 and is refused.
    if (*gain < 12 || *gain > 17)
        return {{}, Refusal::GainOutOfRange};
    // The default settings give "tdm 12800 12800 1.0 3 1 0 12.0" and CR LF.
    return {text + s.antennaGain.toLatin1() + "\r\n", Refusal::None};
}

ChannelTest::Built ChannelTest::Execute(const Settings &settings)
{
    if (m_running) {
        m_running = false;
        return {StopCommand(), Refusal::None};
    }
    m_running = true;
    return BuildChannelCommand(settings);
}

} // namespace orvel
