#pragma once
// What the configuration commands need from whoever drives them: telling the
// operator (message boxes in the Device Manager, standard error on the command
// line), the status text, and asking for the owner password.

#include <QString>

#include <optional>

namespace orvel {

class ConfigFront
{
public:
    virtual ~ConfigFront() = default;

    // A message the operator acknowledges (OK).
    virtual void message(const QString &text, const QString &title = QString()) = 0;
    // The progress text of a running action (the Device Manager's status bar).
    virtual void status(const QString &text) = 0;
    // The caption that names the access level in force.
    virtual void showAccessLevel(const QString &caption) { (void)caption; }
    // The owner password as typed, or nothing when the operator cancelled.
    virtual std::optional<QString> askOwnerPassword() = 0;
    // The configuration interface no longer answers: the driver stops.
    virtual void closeManager() {}
};

} // namespace orvel
