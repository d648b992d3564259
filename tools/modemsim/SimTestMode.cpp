/*
 * Answers one command line with reply lines, chosen by the first word regardless of case. Whether
 * a channel test is running is the one thing kept between calls: the start commands set it and
 * stop clears it.
 */
#include "modemsim/SimTestMode.h"

namespace orvel::modemsim {

SimTestMode::Reply SimTestMode::answer(const QByteArray &line)
{
    const QByteArray lower = line.toLower();
    const QByteArray word = lower.left(lower.indexOf(' ') < 0 ? lower.size() : lower.indexOf(' '));
    // Cut from line rather than lower, so the argument keeps its case: "DSP Read 1" echoes as
    // "DSP> Read 1". A leading space leaves the word empty, which ends at ERROR.
    const QByteArray rest = line.mid(word.size()).trimmed();
    if (word == "quit")
        return {{"TEST MODE ENDED", "OK"}, true};
    if (word == "dsp")
        return {{"DSP> " + rest, "DSP ACK 0x0000", "OK"}};
    if (word == "command")
        return {{"CPU> " + rest, "OK"}};
    if (word == "tdm" || word == "scpc" || word == "hsd" || word == "bmscpc" || word == "hsd128") {
        m_channelTest = true;
        return {{"CHANNEL TEST STARTED " + lower, "OK"}};
    }
    if (word == "stop") {
        const bool was = m_channelTest;
        m_channelTest = false;
        return {{was ? QByteArray("CHANNEL TEST STOPPED") : QByteArray("NO CHANNEL TEST"), "OK"}};
    }
    if (word == "debug" || word == "nodebug" || word == "trace" || word == "notrace" || word == "flush")
        return {{"DSP " + word.toUpper(), "OK"}};
    return {{"ERROR"}};
}

} // namespace orvel::modemsim
