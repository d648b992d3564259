#pragma once
// What a command-line mode tells a program that runs it (with --json): one
// object with whether the mode did what was asked ("ok"), whether it changed
// the unit or a file ("changed"), why not ("reason") and what it found. The
// operator's texts, progress and results alike, go to standard error then,
// so that standard output carries the object alone.

#include <QJsonObject>
#include <QStringList>

namespace orvel {

struct ModeReport
{
    bool changed = false;
    // What the mode told the operator of its failure, in order.
    QStringList failures;
    // The mode's own findings, merged into the object.
    QJsonObject details;

    void fail(const QString &text) { failures << text.trimmed(); }

    // The object for the mode's exit status (0 is success): "ok", "changed",
    // "reason" when not ok (the failures told, or the status when none was),
    // then the details.
    QJsonObject toJson(int status) const;
};

} // namespace orvel
