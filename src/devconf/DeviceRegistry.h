#pragma once
// The terminal ids and MSNs in use, filled while the Device Manager's views
// are built, and the proposals of a free id and MSN for a new device that the
// editors check against them.

#include "devconf/DeviceRecord.h"

#include <QList>
#include <QStringList>

namespace orvel {

class DeviceRegistry
{
public:
    void RegisterDevice(const DeviceRecord &r);
    void ClearRegistries();
    bool IdInUse(qint16 id) const { return m_ids.contains(id); }
    bool MsnInUse(const QString &msn) const { return m_msns.contains(msn); }
    const QList<qint16> &IdsInUse() const { return m_ids; }
    const QStringList &MsnsInUse() const { return m_msns; }

    // A terminal id for a new device of the service: the preferred one when it
    // lies in the service's block of sixteen, else the first free id from the
    // block's start (the preferred id counts as free); 0 when none.
    // terminalModel: as the detection found it (0 is the model whose fax ids
    // start at 0x16).
    qint16 SuggestId(int service, int preferred, int terminalModel) const;
    // The proposed MSNs, two digits each.
    static QStringList MsnCandidates(int service, bool analogPort);
    // The first candidate not in use; empty when all are.
    QString FirstFreeMsn(int service, bool analogPort) const;

private:
    QList<qint16> m_ids;
    QStringList m_msns;
};

} // namespace orvel
