/*
 * Drives the unit's menus by timed keys and copies the display lines read after them into a print
 * sink. Cancelling does not leave the sequence early: the job walks on to its end, while the
 * checks in key() and in the print helper turn the remaining keys and lines into nothing. Both
 * look at m_control, which GenerateTestLogs sets for its run, so one object can run one job at a
 * time. LogDue works apart from this, on the time kept in the settings.
 */
#include "session/BulletinLog.h"

#include "hml/KeySender.h"
#include "print/PrintSink.h"
#include "settings/Settings.h"

#include <QLocale>

#include <cstdlib>

namespace orvel {

BulletinLog::BulletinLog(Settings &settings, KeySender &keys, BulletinScreen screen)
    : m_settings(settings), m_keys(keys), m_screen(std::move(screen))
{
}

QString BulletinLog::FileName(const QDateTime &now)
{
    // Case matters: MM is the month and mm the minutes, so 5 March 14:07 gives Blog03051407.txt.
    return QStringLiteral("Blog") + now.toString(QStringLiteral("MMddHHmm")) + QStringLiteral(".txt");
}

QString BulletinLog::TimeText(const QDateTime &t)
{
    return t.toString(Qt::ISODate);
}

QDateTime BulletinLog::ReadTime(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt;
    const QLocale locale = QLocale::system();
    for (const QLocale::FormatType format :
         {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
        dt = locale.toDateTime(t, format);
        if (dt.isValid()) {
            // A short form's two-digit year reads as 19xx; the log's times
            // are of this century.
            if (dt.date().year() < 1970)
                dt = dt.addYears(100);
            return dt;
        }
    }
    return {};
}

qint64 BulletinLog::MinutesBetween(const QDateTime &a, const QDateTime &b)
{
    // Minute boundaries: whole minutes since the epoch, floored, compared.
    const auto minute = [](const QDateTime &t) {
        const qint64 s = t.toSecsSinceEpoch();
        // Plain division rounds toward zero and would merge the minutes on both sides of the
        // epoch; here -1 s gives -1 and -60 s also -1.
        return s >= 0 ? s / 60 : -((-s + 59) / 60);
    };
    // Boundaries count, not elapsed time: 10:00:59 to 10:01:00 is 1, 10:00:00 to 10:00:59 is 0.
    return std::llabs(minute(b) - minute(a));
}

bool BulletinLog::LogDue(const QDateTime &now)
{
    const QString stored = m_settings.loggingLastTime();
    if (stored.isEmpty()) {
        // The first check only starts the count.
        m_settings.setLoggingLastTime(TimeText(now));
        return false;
    }
    const QDateTime last = ReadTime(stored);
    // A stored time that cannot be read counts as due, and is then replaced by a readable one.
    if (last.isValid() && MinutesBetween(last, now) < m_settings.loggingInterval())
        return false;
    // Stored before the log is made, so a cancelled log is not tried again until the next
    // interval.
    m_settings.setLoggingLastTime(TimeText(now));
    return true;
}

QCoro::Task<void> BulletinLog::pause()
{
    co_await Pause(PauseSeconds, m_control);
}

void BulletinLog::key(const std::function<void()> &send)
{
    if (!stopped())
        send();
}

QCoro::Task<void> BulletinLog::backOut()
{
    co_await pause();
    for (int i = 0; i < 7; ++i) {
        key([this] { m_keys.SendEscape(); });
        co_await pause();
    }
}

// Taken by value: the copy lives in the coroutine's frame, so a caller's temporary may end while
// this waits.
QCoro::Task<void> BulletinLog::keys(QByteArray digits)
{
    for (const char digit : std::as_const(digits)) {
        key([this, digit] { m_keys.SendKey(digit); });
        co_await pause();
    }
}

// The sink and control are held by reference and pointer across every wait, so they must outlive
// the job.
QCoro::Task<JobResult> BulletinLog::GenerateTestLogs(PrintSink &sink, JobControl *control)
{
    m_control = control;
    const auto line = [this](int n) { return m_screen.displayLine(n); };
    const auto print = [this, &sink](const QString &text) {
        if (!stopped())
            sink.PrintLine(text + QStringLiteral("\r\n"));
    };
    const auto softKey = [this](int n) { key([this, n] { m_keys.SendSoftKey(n); }); };
    const auto escape = [this] { key([this] { m_keys.SendEscape(); }); };
    const auto down = [this] { key([this] { m_keys.SendCursorDown(); }); };

    m_screen.popUp(QStringLiteral("Generating Test Logs - please wait"));
    co_await pause();
    co_await backOut();
    co_await keys(QByteArray("974"));
    softKey(2);
    co_await pause();
    co_await backOut();

    print(QStringLiteral("Readings from the Idle Screen"));
    print(QStringLiteral("Signal strength = ") + line(7));
    for (int n = 2; n <= 6; ++n)
        print(line(n));
    print(QStringLiteral("Position shown as ") + m_screen.positionText());
    co_await pause();

    // Four status pages, one cursor step apart.
    co_await keys(QByteArray("982"));
    QStringList recorded;
    recorded << line(2).mid(3);
    for (int n = 3; n <= 7; ++n)
        recorded << line(n);
    const auto nextPage = [&]() -> QCoro::Task<void> {
        co_await pause();
        down();
        co_await pause();
        co_await pause();
        down();
        co_await pause();
    };
    co_await nextPage();
    recorded << QString(10, QLatin1Char(' '));
    for (int page = 2; page <= 4; ++page) {
        // Page 2 is already showing, as the step to it came before the blank separator.
        if (page > 2)
            co_await nextPage();
        recorded << line(2).mid(3);
        for (int n = 3; n <= 6; ++n)
            recorded << line(n);
    }
    for (const QString &text : std::as_const(recorded))
        print(text);
    co_await backOut();

    softKey(2);
    co_await pause();
    softKey(2);
    co_await pause();
    softKey(1);
    co_await pause();
    co_await backOut();
    co_await backOut();

    // The menu pages.
    co_await keys(QByteArray("941"));
    softKey(1);
    co_await pause();
    escape();
    co_await pause();
    const QByteArray pages("2389");
    for (const char digit : pages) {
        co_await keys(QByteArray(1, digit));
        softKey(1);
        co_await pause();
        escape();
        co_await pause();
    }
    const auto printScreen = [&] {
        for (int n = 0; n <= 6; ++n)
            print(line(n));
    };
    co_await keys(QByteArray("71"));
    co_await pause();
    printScreen();
    escape();
    co_await pause();
    co_await keys(QByteArray("2"));
    printScreen();
    escape();
    co_await pause();
    co_await keys(QByteArray("3"));
    printScreen();
    escape();
    co_await backOut();

    // Later calls must not reach a control that may be gone; the result below therefore uses the
    // parameter.
    m_control = nullptr;
    if (control && control->cancelled())
        co_return JobResult::wasCancelled(QStringLiteral("The bulletin log was cancelled."));
    co_return JobResult::success();
}

} // namespace orvel
