/*
 * Holds the service tables and text checks behind the wizards' input boxes, as functions that keep
 * no state. The service rules select by terminal model, and the id functions convert between typed
 * hexadecimal text and numbers.
 */
#include "devconf/WizardRules.h"

#include "base/Numbers.h"
#include "devconf/DeviceRecord.h"

#include <algorithm>

namespace orvel {

namespace {

bool isWenta(int model)
{
    return model == 1 || model == 2;
}

// The data services an analog port or a handset MSN never takes.
bool isDataService(int service)
{
    return service == 3 || service == 4 || service == 8 || service == 9;
}

} // namespace

QList<int> OfferedServices(int terminalModel, bool restricted)
{
    QList<int> services;
    switch (terminalModel) {
    case 0:
        services = {0, 1, 2, 3, 4, 6, 8, 9};
        break;
    case 1:
    case 2:
        services = {0, 6};
        break;
    case 3:
    case 4:
        services = {0, 1, 2, 3, 4, 6};
        break;
    case 5:
    case 6:
        services = {0, 1, 2, 3, 4};
        break;
    default:
        services = {0};
        break;
    }
    // For model 0 this leaves services 0, 1, 2 and 6 of the eight.
    if (restricted)
        services.removeIf(isDataService);
    return services;
}

bool AnalogPortAllows(int terminalModel, int service)
{
    if (terminalModel < 0 || terminalModel > 6)
        return true;
    // Models 1 and 2 are narrower than the other known ones: services 1 and 2 are refused here.
    if (isWenta(terminalModel))
        return service == 0 || service == 6;
    return service == 0 || service == 1 || service == 2 || service == 6;
}

QString IllegalServiceText(int terminalModel, int service)
{
    return ServiceName(service) + (isWenta(terminalModel) ? QStringLiteral(" is illegal for Wenta")
                                                          : QStringLiteral(" is illegal for this terminal"));
}

bool IsDecimalDigits(QStringView text)
{
    // all_of is true for empty text, hence the separate test. The comparison takes 0 to 9 only,
    // where QChar::isDigit would also accept the digits of other scripts.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<qint64> ReadHexId(QStringView text)
{
    const std::optional<quint32> value = HexNumber<quint32>(text);
    if (!value)
        return std::nullopt;
    // Widened from an unsigned value, so "FFFFFFFF" gives 4294967295 and not -1.
    return qint64(*value);
}

QString HexId(qint64 id)
{
    return QString::number(id, 16).toUpper();
}

} // namespace orvel
