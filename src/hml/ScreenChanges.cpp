#include "ScreenChanges.h"

#include <QLocale>

#include <algorithm>

const char *hmlChangeName(HmlChange change)
{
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
