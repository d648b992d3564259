#pragma once
// The status items the simulated unit reports beside its screens: signal, time
// and date, SIM, mail, temperatures, spot beam, compression, GPS and unit
// information. Holds their values, gives their packets, and lets signal and
// temperatures drift while the session runs (one step per time interval).

#include "modemsim/SimOptions.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>

namespace orvel::modemsim {

class SimStatus
{
public:
    enum class Mail
    {
        None,
        Read,
        New
    };

    explicit SimStatus(const SimOptions &options);

    // Every status packet, as sent with a full screen.
    QByteArray allPackets(const QDateTime &now);
    // One time interval: the time, the date when it changed, and now and then
    // a new signal level or temperature.
    QByteArray tick(const QDateTime &now);

    Mail mail() const { return m_mail; }
    // New mail becomes read mail; returns the mail packet when that changes it.
    QByteArray readMail();
    QByteArray eraseMail();

    // A fresh measurement, as the unit takes when asked to update its
    // readings: signal, receive level and frequency error step on. Returns
    // the signal packet.
    QByteArray measure();

    // The row with each status field (%SIG%, %TEMP%, %PSU%, %SPOT%, %POS%,
    // %HEAD%, %UNIT%, %USER%, %COMP%, %MAIL%, %RXLEV% the receive level,
    // %FERR% the frequency error, %TIME% the time of day) replaced by its
    // value.
    QByteArray expand(QByteArray row) const;

private:
    // Where the drifting readings stand: one step every few time intervals,
    // and one for every measurement.
    int readingStep() const;
    QByteArray signal() const;
    QByteArray temp() const;
    QByteArray psuTemp() const;
    QByteArray mailPacket() const;
    QByteArray datePacket(const QDateTime &now);

    SimOptions m_options;
    Mail m_mail = Mail::New;
    int m_ticks = 0;
    int m_measurements = 0;
    QDate m_lastDate;
};

} // namespace orvel::modemsim
