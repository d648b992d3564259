#include "devconf/DeviceManagerRules.h"

namespace orvel {

namespace {

// The service a node key names. The two callers differ only in how they
// recognise 64K speech (a new device needs "SPEECH64" together; the caption
// takes "SPEECH" and "64" anywhere) and in what no match gives.
std::optional<int> serviceOfKey(const QString &nodeKey, bool speech64Together)
{
    const QString k = nodeKey.toUpper();
    const bool speech64 = speech64Together
                              ? k.contains(QLatin1String("SPEECH64"))
                              : k.contains(QLatin1String("SPEECH")) && k.contains(QLatin1String("64"));
    if (speech64)
        return 1;
    const struct
    {
        const char *text;
        int service;
    } rules[] = {{"UDI128", 8}, {"110128", 9}, {"SPEECH", 0}, {"AUDIO", 2},
                 {"UDI", 4},    {"V110", 3},   {"ISDNFAX", 6}};
    for (const auto &rule : rules) {
        if (k.contains(QLatin1String(rule.text)))
            return rule.service;
    }
    return std::nullopt;
}

} // namespace

int ServiceForNewDevice(const QString &nodeKey)
{
    return serviceOfKey(nodeKey, true).value_or(15);
}

std::optional<int> ServiceInAddCaption(const QString &nodeKey)
{
    return serviceOfKey(nodeKey, false);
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
