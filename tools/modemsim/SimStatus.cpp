/*
 * Turns two counters, elapsed ticks and extra measurements, into simulated readings by looking
 * them up in short repeating tables, then wraps them as HML packets or fills them into screen
 * rows. No reading is stored, so a packet and a row made at the same count show the same value. A
 * full report notes the date it sent, and later ticks compare against that to send the date again
 * when the day changes. Mail starts as new and can become read or erased, but never new again.
 */
#include "modemsim/SimStatus.h"

#include "modemsim/HmlBytes.h"

#include <array>

namespace orvel::modemsim {

namespace {

// The levels the signal and the temperatures go through, one step at a time.
constexpr std::array SignalLevels = {"  52.1", "  51.6", "  52.8", "  50.9", "  53.2"};
constexpr std::array RxLevels = {"-62.4", "-62.9", "-61.8", "-63.1", "-61.5"};
constexpr std::array FreqErrors = {"+120", "+135", "+95", "+150", "+80"};
// 42 stands twice so that the wrap from the last entry back to 41 is one degree, like the other
// steps.
constexpr std::array Temps = {"41", "42", "43", "42"};
constexpr std::array PsuTemps = {"38", "39"};
constexpr int SignalEvery = 3; // ticks
constexpr int TempEvery = 10;

const QByteArray Spot = "Spot beam 3";
const QByteArray Position = "N55 40.1 E012 34.5";
const QByteArray Heading = "270";
const QByteArray UserInfo = "owner";
const QByteArray MailSubject = "Weather report 06:00";

// The index wraps at the table's length: 7 in a table of five gives entry 2.
template <size_t N> QByteArray step(const std::array<const char *, N> &values, int index)
{
    return values.at(size_t(index) % N);
}

QByteArray compressionPacket(Compression c)
{
    switch (c) {
    case Compression::V42b:
        return HmlPacket("<V42b>", "V.42bis compression");
    case Compression::V44:
        return HmlPacket("<V44>", "V.44 compression");
    case Compression::None:
        break;
    }
    return HmlPacket("<none>");
}

} // namespace

SimStatus::SimStatus(const SimOptions &options) : m_options(options) {}

int SimStatus::readingStep() const
{
    // Whole division holds the step for three ticks, while a measurement moves it at once: 7 ticks
    // and 1 measurement give 2 + 1 = 3, so the signal reads 50.9 and the receive level -63.1.
    return m_ticks / SignalEvery + m_measurements;
}
QByteArray SimStatus::signal() const
{
    return step(SignalLevels, readingStep());
}
QByteArray SimStatus::temp() const
{
    return step(Temps, m_ticks / TempEvery);
}
QByteArray SimStatus::psuTemp() const
{
    return step(PsuTemps, m_ticks / (2 * TempEvery));
}

QByteArray SimStatus::measure()
{
    ++m_measurements;
    return HmlPacket("<Sig>", signal());
}

QByteArray SimStatus::mailPacket() const
{
    switch (m_mail) {
    case Mail::New:
        return HmlPacket("<NewMail>");
    case Mail::Read:
        return HmlPacket("<Mail>");
    case Mail::None:
        break;
    }
    return HmlPacket("<NoMail>");
}

QByteArray SimStatus::datePacket(const QDateTime &now)
{
    // Noted here so that a full report counts as having sent the date and the next tick doesn't
    // repeat it. The UTC below is a fixed label, not a conversion, so now must already be in UTC.
    m_lastDate = now.date();
    return HmlPacket("<Date>", now.toString(QStringLiteral("HH:mm|yyyy.MM.dd|")).toLatin1() + "UTC");
}

QByteArray SimStatus::allPackets(const QDateTime &now)
{
    QByteArray out = HmlPacket("<Sig>", signal()) + datePacket(now) +
                     HmlPacket(m_options.simCard ? "<Sim>" : "<NoSim>") + mailPacket() +
                     HmlPacket("<Temp>", temp()) + HmlPacket("<PsuTemp>", psuTemp()) +
                     HmlPacket("<Spotinfo>", Spot) + compressionPacket(m_options.compression) +
                     HmlPacket("<GpsPos>", Position) + HmlPacket("<gpshead>", Heading) +
                     HmlPacket("<MUBinfo>", m_options.unitInfo) + HmlPacket("<Userinfo>", UserInfo);
    if (m_options.expired)
        out += HmlPacket("<Expired>");
    return out;
}

QByteArray SimStatus::tick(const QDateTime &now)
{
    // Counted before the checks below, so a packet carries the value just stepped to: without
    // measurements, tick 3 gives step 1 and sends 51.6.
    ++m_ticks;
    QByteArray out = HmlPacket("<Time>", now.toString(QStringLiteral("HH:mm")).toLatin1());
    if (now.date() != m_lastDate)
        out += datePacket(now);
    if (m_ticks % SignalEvery == 0)
        out += HmlPacket("<Sig>", signal());
    if (m_ticks % TempEvery == 0)
        out += HmlPacket("<Temp>", temp());
    if (m_ticks % (2 * TempEvery) == 0)
        out += HmlPacket("<PsuTemp>", psuTemp());
    return out;
}

QByteArray SimStatus::readMail()
{
    // Empty when nothing changed, so a caller can put the result in front of a screen either way.
    if (m_mail != Mail::New)
        return {};
    m_mail = Mail::Read;
    return mailPacket();
}

QByteArray SimStatus::eraseMail()
{
    m_mail = Mail::None;
    return mailPacket();
}

QByteArray SimStatus::expand(QByteArray row) const
{
    // Indexed by the enum's value, so the order here must follow Compression.
    static const QByteArray compression[] = {"none", "V.42bis", "V.44"};
    const QByteArray mail = m_mail == Mail::None  ? QByteArray("No messages")
                            : m_mail == Mail::New ? "New: " + MailSubject
                                                  : "Read: " + MailSubject;
    // The packet keeps the padding in front of the level, a row doesn't. Replacements run in
    // sequence, so a marker inside an inserted text is expanded too if its turn comes later.
    return row.replace("%SIG%", signal().trimmed())
        .replace("%TEMP%", temp())
        .replace("%PSU%", psuTemp())
        .replace("%SPOT%", Spot)
        .replace("%POS%", Position)
        .replace("%HEAD%", Heading)
        .replace("%UNIT%", m_options.unitInfo)
        .replace("%USER%", UserInfo)
        .replace("%COMP%", compression[int(m_options.compression)])
        .replace("%MAIL%", mail)
        .replace("%RXLEV%", step(RxLevels, readingStep()))
        .replace("%FERR%", step(FreqErrors, readingStep()))
        .replace("%TIME%", QDateTime::currentDateTimeUtc().toString(QStringLiteral("HH:mm")).toLatin1());
}

} // namespace orvel::modemsim
