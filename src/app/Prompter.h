#pragma once
// How the terminal window asks and tells the operator: message boxes with the
// application title. Tests put a recording prompter in its place.

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace orvel {

class Prompter
{
public:
    virtual ~Prompter() = default;
    // A message about something that went wrong or is not as it should be.
    virtual void warning(QWidget *parent, const QString &title, const QString &text);
    // A Yes/No question whose Yes does harm to undo: No is the default
    // button, so that a key pressed in passing does not answer Yes.
    virtual bool carefulQuestion(QWidget *parent, const QString &title, const QString &text);
    // A message that waits for no one: shown and left to the operator. The
    // box, or null when none is shown, so that its owner can close it.
    virtual QWidget *messageOpen(QWidget *parent, const QString &title, const QString &text);
    // A Yes/No question whose answer is awaited while the event loop runs.
    virtual QCoro::Task<bool> questionAwaited(QWidget *parent, const QString &title, const QString &text);
    // A masked line of input; nothing when cancelled.
    virtual std::optional<QString> password(QWidget *parent, const QString &title, const QString &text);
};

} // namespace orvel
