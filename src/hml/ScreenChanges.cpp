/*
 * Gives pending changes their names, links them to the text they carry and tests whether one of
 * them is set. Nothing here sets or clears a flag.
 */
#include "hml/ScreenChanges.h"

#include <QLocale>

#include <algorithm>

namespace orvel {

const char *hmlChangeName(HmlChange change)
{
    // The enum value is the index, so the names must stand in the order of HmlChange. One name too
    // many does not compile, but one too few leaves a null pointer in the last place.
    static const char *const names[HmlChangeCount] = {
        "Tone",          "DisplayUnfreeze", "Signal",   "SoftKeys", "Text",         "Message",
        "Choice",        "ChoiceClosed",    "Menu",     "Table",    "PrintStarted", "PrintLine",
        "PrintFinished", "NoMail",          "NewMail",  "Mail",     "Time",         "SimIn",
        "SimOut",        "Heading",         "Position", "UnitInfo", "DspInfo",      "Screen",
        "Temp",          "PsuTemp",         "UserInfo", "SpotInfo", "Expired",      "Shutdown",
        "BookMode",
    };
    return names[int(change)];
}

bool ScreenChanges::any() const
{
    return std::any_of(m_flags.begin(), m_flags.end(), [](bool on) { return on; });
}

QString ScreenChanges::longDateText() const
{
    return date.isValid() ? QLocale::system().toString(date, QLocale::LongFormat) : QString();
}

// The pointer leads to the member itself, so writing through it changes the stored value. The
// const overload casts const away to call this function, which therefore must not modify the
// object.
QByteArray *ScreenChanges::textOf(HmlChange change)
{
    switch (change) {
    case HmlChange::Signal:
        return &signalText;
    case HmlChange::Message:
        return &messageText;
    case HmlChange::PrintLine:
        return &printLineText;
    case HmlChange::Time:
        return &timeText;
    case HmlChange::Heading:
        return &headingText;
    case HmlChange::Position:
        return &positionText;
    case HmlChange::UnitInfo:
        return &unitInfoText;
    case HmlChange::DspInfo:
        return &dspInfoText;
    case HmlChange::Temp:
        return &tempText;
    case HmlChange::PsuTemp:
        return &psuTempText;
    case HmlChange::UserInfo:
        return &userInfoText;
    case HmlChange::SpotInfo:
        return &spotInfoText;
    // Texts without an item of their own, such as zoneText and printJobText, cannot be reached
    // through this function.
    default:
        return nullptr;
    }
}

} // namespace orvel
