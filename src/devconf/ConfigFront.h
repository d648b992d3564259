#pragma once
// What the configuration commands need from whoever drives them: telling the
// operator (message boxes in the Device Manager, standard error on the command
// line), the status text, and asking for the owner password.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace orvel {

class ConfigFront
{
public:
    virtual ~ConfigFront() = default;

    // A message for the operator. The dialogue does not wait for it to be
    // read: it goes on at once.
    virtual void message(const QString &text, const QString &title = QString()) = 0;
    // A message the dialogue waits on until the operator has acknowledged it
    // (the buzzer sounds until then). By default it is told and taken as read.
    virtual QCoro::Task<void> acknowledge(const QString &text)
    {
        message(text);
        co_return;
    }
    // The progress text of a running action (the Device Manager's status bar).
    virtual void status(const QString &text) = 0;
    // The caption that names the access level in force.
    virtual void showAccessLevel(const QString &caption) { (void)caption; }
    // The owner password as typed, or nothing when the operator cancelled.
    // The dialogue waits for the answer; everything else keeps running.
    virtual QCoro::Task<std::optional<QString>> askOwnerPassword() = 0;
    // The configuration interface no longer answers: the driver stops.
    virtual void closeManager() {}
};

} // namespace orvel
