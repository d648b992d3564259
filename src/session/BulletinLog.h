#pragma once
// The automatic bulletin log: at a set interval, while the screen session
// runs, the terminal drives the unit's menus with a fixed key sequence, copies
// what the display shows into the printout viewer and saves it as
// Blog<mmdd><hhmm>.txt in the program folder. The key sequence does not look
// at the unit's answers: where the menus differ, the log holds whatever the
// display lines show.

#include "link/Await.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>

namespace orvel {

class KeySender;
class PrintSink;
class Settings;

// What the log reads from the window; its keys go out through the key sender.
struct BulletinScreen
{
    // Display line 0..7 as drawn.
    std::function<QString(int line)> displayLine;
    // The GPS position as shown.
    std::function<QString()> positionText;
    std::function<void(const QString &text)> popUp;
};

class BulletinLog
{
public:
    static constexpr int CheckIntervalMs = 50000;
    // Between two keys of the sequence.
    static constexpr double PauseSeconds = 0.3;

    BulletinLog(Settings &settings, KeySender &keys, BulletinScreen screen);

    // Whether a log is due now; records the time of this check as the last
    // log's when it is (or when no time was stored yet, without a log).
    bool LogDue(const QDateTime &now);
    // The job: drives the menus and prints the log into the sink. Cancelled,
    // it stops where it is (the unit is sent no further key, the sink gets
    // no further line) and reports so.
    QCoro::Task<JobResult> GenerateTestLogs(PrintSink &sink, JobControl *control = nullptr);

    // "Blog" + month, day, hours, minutes (two digits each) + ".txt".
    static QString FileName(const QDateTime &now);
    // [logging] lasttime as it is written: ISO 8601, local time.
    static QString TimeText(const QDateTime &t);
    // The stored time read back: ISO 8601, or the locale's date-and-time form
    // of files written before; invalid when it is neither.
    static QDateTime ReadTime(const QString &text);
    // Minute boundaries passed between two times, whichever comes first.
    static qint64 MinutesBetween(const QDateTime &a, const QDateTime &b);

private:
    bool stopped() const { return m_control && m_control->cancelled(); }
    QCoro::Task<void> pause();
    QCoro::Task<void> backOut();
    // Each character of digits is one key.
    QCoro::Task<void> keys(QByteArray digits);
    // A key of the sequence, unless the job was cancelled.
    void key(const std::function<void()> &send);

    Settings &m_settings;
    KeySender &m_keys;
    BulletinScreen m_screen;
    JobControl *m_control = nullptr; // of the running job
};

} // namespace orvel
