#include "modemsim/SimOptions.h"

namespace orvel::modemsim {

QByteArray PartNumberForModel(const QString &name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("korro"))
        return "505120-01A";
    if (n == QLatin1String("wenta"))
        return "505230-01A";
    if (n == QLatin1String("tulva"))
        return "505340-01B";
    if (n == QLatin1String("gabrio"))
        return "7420318-C";
    if (n == QLatin1String("rovena"))
        return "505450-02A";
    if (n == QLatin1String("skelda"))
        return "505580-01A";
    if (n == QLatin1String("unknown"))
        return "999999-00X";
    return {};
}

bool ParseUploadAnswer(const QString &text, UploadAnswer &out)
{
    const QString t = text.toLower();
    if (t == QLatin1String("protocol"))
        out = UploadAnswer::Protocol;
    else if (t == QLatin1String("disallowed"))
        out = UploadAnswer::Disallowed;
    else if (t == QLatin1String("pwdisallowed"))
        out = UploadAnswer::PwDisallowed;
    else if (t == QLatin1String("error"))
        out = UploadAnswer::Error;
    else
        return false;
    return true;
}

bool ParseCompression(const QString &text, Compression &out)
{
    const QString t = text.toLower();
    if (t == QLatin1String("none"))
        out = Compression::None;
    else if (t == QLatin1String("v42b"))
        out = Compression::V42b;
    else if (t == QLatin1String("v44"))
        out = Compression::V44;
    else
        return false;
    return true;
}

} // namespace orvel::modemsim
