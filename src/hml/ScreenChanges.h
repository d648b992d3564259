#pragma once

#include <QByteArray>
#include <QDate>

#include <array>

namespace orvel {

// The pending display changes. Each item, in the order in which the terminal
// window applies them; HmlDecoder::takeChanges hands them out in this order.
enum class HmlChange
{
    Tone,
    DisplayUnfreeze,
    Signal,
    SoftKeys,
    Text,
    Message,
    Choice,
    ChoiceClosed,
    Menu,
    Table,
    PrintStarted,
    PrintLine,
    PrintFinished,
    NoMail,
    NewMail,
    Mail,
    Time,
    SimIn,
    SimOut,
    Heading,
    Position,
    UnitInfo,
    DspInfo,
    Screen,
    Temp,
    PsuTemp,
    UserInfo,
    SpotInfo,
    Expired,
    Shutdown,
    BookMode,
};
constexpr int HmlChangeCount = int(HmlChange::BookMode) + 1;

const char *hmlChangeName(HmlChange change);

// What the decoder has changed since the window last applied it: one flag per
// item plus the latest value of each item. The decoder sets flags and values,
// the window takes the flags (HmlDecoder::takeChanges) and reads the values.
struct ScreenChanges
{
    bool isSet(HmlChange change) const { return m_flags[size_t(change)]; }
    void set(HmlChange change, bool on = true) { m_flags[size_t(change)] = on; }
    bool any() const;

    qint16 toneValue = 0;
    QByteArray signalText;
    QByteArray messageText;
    QByteArray printLineText; // pieces since the printout viewer last took them
    QByteArray printJobText;  // the whole printout since it started
    QByteArray timeText;
    QDate date; // invalid when the last date could not be read
    QByteArray zoneText;
    QByteArray headingText;
    QByteArray positionText;
    QByteArray unitInfoText;
    QByteArray dspInfoText;
    QByteArray tempText;
    QByteArray psuTempText;
    QByteArray userInfoText;
    QByteArray spotInfoText;

    // The text an item carries, for items that carry one; null for the others.
    QByteArray *textOf(HmlChange change);
    const QByteArray *textOf(HmlChange change) const
    {
        return const_cast<ScreenChanges *>(this)->textOf(change);
    }

    // The date in the system's long format, empty when there is none.
    QString longDateText() const;

private:
    std::array<bool, HmlChangeCount> m_flags{};
};

} // namespace orvel
