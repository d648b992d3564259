/*
 * Puts the outcome in after the findings, so that a finding named "ok" or "changed" cannot replace
 * it.
 */
#include "app/ModeReport.h"

namespace orvel {

QJsonObject ModeReport::toJson(int status) const
{
    QJsonObject o = details;
    o.insert(QStringLiteral("ok"), status == 0);
    o.insert(QStringLiteral("changed"), changed);
    if (status != 0) {
        QStringList told = failures;
        // With only empty texts left, status 2 gives the reason "exit status 2".
        told.removeAll(QString());
        o.insert(QStringLiteral("reason"), told.isEmpty() ? QStringLiteral("exit status %1").arg(status)
                                                          : told.join(QLatin1Char('\n')));
    }
    return o;
}

} // namespace orvel
