#include "session/BulletinLog.h"

#include "hml/KeySender.h"
#include "link/Wait.h"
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
        return s >= 0 ? s / 60 : -((-s + 59) / 60);
    };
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
    if (last.isValid() && MinutesBetween(last, now) < m_settings.loggingInterval())
        return false;
    m_settings.setLoggingLastTime(TimeText(now));
    return true;
}

void BulletinLog::pause()
{
    WaitSeconds(PauseSeconds);
}

void BulletinLog::backOut()
{
    pause();
    for (int i = 0; i < 7; ++i) {
        m_keys.SendEscape();
        pause();
    }
}

void BulletinLog::keys(std::initializer_list<const char *> digits)
{
    for (const char *digit : digits) {
        m_screen.send(QByteArray(digit));
        pause();
    }
}

void BulletinLog::GenerateTestLogs(PrintSink &sink)
{
    const auto line = [this](int n) { return m_screen.displayLine(n); };
    const auto print = [&sink](const QString &text) { sink.PrintLine(text + QStringLiteral("\r\n")); };

    m_screen.popUp(QStringLiteral("Generating Test Logs - please wait"));
    pause();
    backOut();
    keys({"9", "7", "4"});
    m_keys.SendSoftKey(2);
    pause();
    backOut();

    print(QStringLiteral("Readings from the Idle Screen"));
    print(QStringLiteral("Signal strength = ") + line(7));
    for (int n = 2; n <= 6; ++n)
        print(line(n));
    print(QStringLiteral("Position shown as ") + m_screen.positionText());
    pause();

    // Four status pages, one cursor step apart.
    keys({"9", "8", "2"});
    QStringList recorded;
    recorded << line(2).mid(3);
    for (int n = 3; n <= 7; ++n)
        recorded << line(n);
    const auto nextPage = [this] {
        pause();
        m_keys.SendCursorDown();
        pause();
        pause();
        m_keys.SendCursorDown();
        pause();
    };
    nextPage();
    recorded << QString(10, QLatin1Char(' '));
    for (int page = 2; page <= 4; ++page) {
        if (page > 2)
            nextPage();
        recorded << line(2).mid(3);
        for (int n = 3; n <= 6; ++n)
            recorded << line(n);
    }
    for (const QString &text : std::as_const(recorded))
        print(text);
    backOut();

    m_keys.SendSoftKey(2);
    pause();
    m_keys.SendSoftKey(2);
    pause();
    m_keys.SendSoftKey(1);
    pause();
    backOut();
    backOut();

    // The menu pages.
    keys({"9", "4", "1"});
    m_keys.SendSoftKey(1);
    pause();
    m_keys.SendEscape();
    pause();
    for (const char *digit : {"2", "3", "8", "9"}) {
        keys({digit});
        m_keys.SendSoftKey(1);
        pause();
        m_keys.SendEscape();
        pause();
    }
    const auto printScreen = [&] {
        for (int n = 0; n <= 6; ++n)
            print(line(n));
    };
    keys({"7", "1"});
    pause();
    printScreen();
    m_keys.SendEscape();
    pause();
    keys({"2"});
    printScreen();
    m_keys.SendEscape();
    pause();
    keys({"3"});
    printScreen();
    m_keys.SendEscape();
    backOut();
}

} // namespace orvel
