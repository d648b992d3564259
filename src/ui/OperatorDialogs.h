#pragma once
// Every way the program asks or tells the operator goes through this one
// interface: message boxes, Yes/No and OK/Cancel questions, a masked line for
// a password and the open/save file dialogs. The windows are handed one by
// whoever creates them, so that tests can put a scripted one in its place.
//
// A box comes in three forms:
//  - awaited: a job or a window awaits the answer while the event loop (and
//    whatever else runs) goes on;
//  - shown now: the caller must have the answer before it returns (a window
//    deciding whether it may close, the link's login);
//  - opened: left to the operator; its owner gets the box back so that it can
//    close it once what it says is stale.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace orvel {

class OperatorDialogs
{
public:
    enum class Icon
    {
        None,
        Information,
        Warning,
        Question
    };
    enum class Buttons
    {
        Ok,
        YesNo,
        YesNoCancel,
        OkCancel
    };
    enum class Answer
    {
        Ok,
        Yes,
        No,
        Cancel
    };

    // What a box says and offers. byDefault is the button that Enter presses.
    struct Box
    {
        QString title;
        QString text;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        Answer byDefault = Answer::Ok;
    };

    // A message with OK.
    static Box message(const QString &title, const QString &text, Icon icon = Icon::Information);
    // Yes and No. A question whose Yes does harm to undo takes No as its
    // default, so that a key pressed in passing does not answer Yes.
    static Box question(const QString &title, const QString &text, Answer byDefault = Answer::Yes,
                        Icon icon = Icon::Question);
    // Yes, No and Cancel; Yes is the default.
    static Box yesNoCancel(const QString &title, const QString &text, Icon icon = Icon::Warning);
    // OK and Cancel; OK is the default.
    static Box okCancel(const QString &title, const QString &text, Icon icon = Icon::Question);

    // What a file dialog starts from. start is a file (its folder is shown
    // and its name proposed) or a folder; suffix (without the dot) is added
    // to a name typed without one.
    struct FileChoice
    {
        QString title;
        QString start;
        QString filter;
        QString suffix;
    };

    virtual ~OperatorDialogs() = default;

    // Awaited. A box closed without a button (the window's close) answers
    // Cancel or No where the box has them, OK otherwise.
    virtual QCoro::Task<Answer> ask(QWidget *parent, Box box) = 0;
    // Shown now: returns once the operator has answered.
    virtual Answer askNow(QWidget *parent, const Box &box) = 0;
    // Opened and left to the operator; answered, when given, gets the
    // answer. Returns the box, or null when none is shown.
    virtual QDialog *open(QWidget *parent, const Box &box, std::function<void(Answer)> answered = {}) = 0;

    // What a password dialog says: its caption, the line above the masked
    // box, and the box's tooltip.
    struct PasswordRequest
    {
        QString title;
        QString text;
        QString hint;
    };

    // A masked line of input, awaited or shown now; nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> password(QWidget *parent, PasswordRequest request) = 0;
    virtual std::optional<QString> passwordNow(QWidget *parent, const PasswordRequest &request) = 0;

    // The file chosen, or empty when cancelled. Opening takes an existing
    // file only; saving over an existing file asks first.
    virtual QString openFile(QWidget *parent, const FileChoice &choice) = 0;
    virtual QString saveFile(QWidget *parent, const FileChoice &choice) = 0;
};

// The platform's message boxes and dialogs, over the parent given.
class QtOperatorDialogs : public OperatorDialogs
{
public:
    QCoro::Task<Answer> ask(QWidget *parent, Box box) override;
    Answer askNow(QWidget *parent, const Box &box) override;
    QDialog *open(QWidget *parent, const Box &box, std::function<void(Answer)> answered = {}) override;
    QCoro::Task<std::optional<QString>> password(QWidget *parent, PasswordRequest request) override;
    std::optional<QString> passwordNow(QWidget *parent, const PasswordRequest &request) override;
    QString openFile(QWidget *parent, const FileChoice &choice) override;
    QString saveFile(QWidget *parent, const FileChoice &choice) override;
};

// One Qt implementation for windows that are created on their own, without
// a creator to hand them one.
OperatorDialogs &DefaultOperatorDialogs();

// How a part of a window that is handed the dialogs later (a page, the trace)
// tells the operator something: a message left to the operator, under the
// title its owner gives (the program's name until one is given).
struct OperatorMessages
{
    OperatorDialogs *dialogs = &DefaultOperatorDialogs();
    std::function<QString()> title;

    void tell(QWidget *parent, const QString &text) const;
};

} // namespace orvel
