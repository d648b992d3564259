#include "devconf/DeviceManagerRules.h"

namespace orvel {

int ServiceForNewDevice(const QString &nodeKey)
{
    const QString k = nodeKey.toUpper();
    if (k.contains(QLatin1String("SPEECH64")))
        return 1;
    if (k.contains(QLatin1String("UDI128")))
        return 8;
    if (k.contains(QLatin1String("110128")))
        return 9;
    if (k.contains(QLatin1String("SPEECH")))
        return 0;
    if (k.contains(QLatin1String("AUDIO")))
        return 2;
    if (k.contains(QLatin1String("UDI")))
        return 4;
    if (k.contains(QLatin1String("V110")))
        return 3;
    if (k.contains(QLatin1String("ISDNFAX")))
        return 6;
    return 15;
}

std::optional<int> ServiceInAddCaption(const QString &nodeKey)
{
    const QString k = nodeKey.toUpper();
    if (k.contains(QLatin1String("SPEECH")) && k.contains(QLatin1String("64")))
        return 1;
    if (k.contains(QLatin1String("UDI128")))
        return 8;
    if (k.contains(QLatin1String("110128")))
        return 9;
    if (k.contains(QLatin1String("SPEECH")))
        return 0;
    if (k.contains(QLatin1String("AUDIO")))
        return 2;
    if (k.contains(QLatin1String("UDI")))
        return 4;
    if (k.contains(QLatin1String("V110")))
        return 3;
    if (k.contains(QLatin1String("ISDNFAX")))
        return 6;
    return std::nullopt;
}

bool IsAHandsetNode(const QString &text)
{
    const QString t = text.toUpper();
    return t.startsWith(QLatin1String("HANDSET ")) || t.startsWith(QLatin1String("MISSING"));
}

QString PortFrameCaption(int terminalModel)
{
    switch (terminalModel) {
    case 1:
    case 2:
        return QStringLiteral("Serial Ports - 9K6 UDI");
    case 7:
        return {};
    default:
        return QStringLiteral("Serial Ports - 64K UDI");
    }
}

} // namespace orvel
