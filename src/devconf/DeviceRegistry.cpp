/*
 * Keeps the ids and MSNs of registered devices in two lists and proposes unused ones from number
 * ranges chosen by service. RegisterDevice fills both lists, ClearRegistries empties them, and
 * SuggestId and FirstFreeMsn search them. A proposal reserves nothing: asking twice without
 * registering in between gives the same answer.
 */
#include "devconf/DeviceRegistry.h"

namespace orvel {

void DeviceRegistry::RegisterDevice(const DeviceRecord &r)
{
    m_ids.append(r.Doid);
    m_msns.append(r.DirNo);
}

void DeviceRegistry::ClearRegistries()
{
    m_ids.clear();
    m_msns.clear();
}

qint16 DeviceRegistry::SuggestId(int service, int preferred, int terminalModel) const
{
    int base = 0;
    switch (service) {
    case 0:
    case 15:
        base = 1;
        break;
    case 1:
        base = 0x91;
        break;
    case 2:
        base = 0x61;
        break;
    case 3:
        base = 0x71;
        break;
    case 4:
    case 7:
        base = 0x51;
        break;
    case 6:
        base = terminalModel == 0 ? 0x16 : 0x11;
        break;
    case 8:
        base = 0x86;
        break;
    case 9:
        base = 0x88;
        break;
    default:
        base = 0; // the free id then found is 0 itself: no proposal
        break;
    }
    // The preferred id is taken here without asking IdInUse. For service 2 the block is 0x61 to
    // 0x70, so 0x65 comes straight back even when it is registered.
    if (preferred >= base && preferred <= base + 15)
        return qint16(preferred);
    // The search runs past the block, up to 255. With service 2, preferred 5 and 0x61 in use, the
    // result is 0x62.
    for (int id = base; id <= 255; ++id) {
        if (!IdInUse(qint16(id)) || id == preferred)
            return qint16(id);
    }
    return 0;
}

QStringList DeviceRegistry::MsnCandidates(int service, bool analogPort)
{
    int first = 0;
    int last = 0;
    if (analogPort) {
        first = 1;
        last = 4;
    } else {
        switch (service) {
        case 0:
            first = 20, last = 29;
            break;
        case 1:
            first = 30, last = 39;
            break;
        case 2:
        case 6:
            first = 40, last = 49;
            break;
        case 3:
            first = 50, last = 54;
            break;
        case 4:
            first = 60, last = 64;
            break;
        case 7:
            first = 60, last = 69;
            break;
        case 8:
        case 9:
            first = 65, last = 69;
            break;
        default:
            return {QStringLiteral("00")};
        }
    }
    QStringList candidates;
    // MsnInUse compares text, so the padding counts: port 1 gives "01", which a registered "1"
    // does not match.
    for (int n = first; n <= last; ++n)
        candidates << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return candidates;
}

QString DeviceRegistry::FirstFreeMsn(int service, bool analogPort) const
{
    for (const QString &msn : MsnCandidates(service, analogPort)) {
        if (!MsnInUse(msn))
            return msn;
    }
    return {};
}

} // namespace orvel
