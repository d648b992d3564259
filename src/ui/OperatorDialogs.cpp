/*
 * Turns toolkit-neutral descriptions of boxes, password requests and file choices into Qt dialogs,
 * and their results back into plain answers. The static functions build a Box; makeBox translates
 * it for Qt, and answerOf translates the finished result back, so all three ways of showing a box
 * agree on what closing it means. They differ in how they wait and when they delete the dialog.
 * OperatorMessages sits on top and only uses the opened form.
 */
#include "ui/OperatorDialogs.h"

#include "ui/frmLogin.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace orvel {

OperatorDialogs::Box OperatorDialogs::message(const QString &title, const QString &text, Icon icon)
{
    return {title, text, icon, Buttons::Ok, Answer::Ok};
}

OperatorDialogs::Box OperatorDialogs::question(const QString &title, const QString &text, Answer byDefault,
                                               Icon icon)
{
    return {title, text, icon, Buttons::YesNo, byDefault};
}

OperatorDialogs::Box OperatorDialogs::yesNoCancel(const QString &title, const QString &text, Icon icon)
{
    return {title, text, icon, Buttons::YesNoCancel, Answer::Yes};
}

OperatorDialogs::Box OperatorDialogs::okCancel(const QString &title, const QString &text, Icon icon)
{
    return {title, text, icon, Buttons::OkCancel, Answer::Ok};
}

namespace {

using Answer = OperatorDialogs::Answer;
using Box = OperatorDialogs::Box;

// None leaves the switch and ends at NoIcon, as would a value outside the enum.
QMessageBox::Icon boxIcon(OperatorDialogs::Icon icon)
{
    switch (icon) {
    case OperatorDialogs::Icon::Information:
        return QMessageBox::Information;
    case OperatorDialogs::Icon::Warning:
        return QMessageBox::Warning;
    case OperatorDialogs::Icon::Question:
        return QMessageBox::Question;
    case OperatorDialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(OperatorDialogs::Buttons buttons)
{
    switch (buttons) {
    case OperatorDialogs::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case OperatorDialogs::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case OperatorDialogs::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case OperatorDialogs::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// The button returned has to be among those boxButtons gives for the same box, or it cannot become
// the default; whoever fills in a Box keeps the two in step.
QMessageBox::StandardButton boxButton(Answer answer)
{
    switch (answer) {
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// What the box's result means; a box closed without one of its buttons
// answers the way that changes nothing.
Answer answerOf(const Box &box, int result)
{
    // A message box finishes with the value of the standard button pressed, so those are matched
    // first. Any other result falls to the second switch: 0 from a Yes/No box becomes No, and 0
    // from an OK/Cancel box becomes Cancel.
    switch (result) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        break;
    }
    switch (box.buttons) {
    case OperatorDialogs::Buttons::YesNo:
        return Answer::No;
    case OperatorDialogs::Buttons::YesNoCancel:
    case OperatorDialogs::Buttons::OkCancel:
        return Answer::Cancel;
    case OperatorDialogs::Buttons::Ok:
        break;
    }
    return Answer::Ok;
}

// The parent owns the box, but a long-lived parent would gather finished ones, so each caller also
// arranges its deletion.
QMessageBox *makeBox(QWidget *parent, const Box &box)
{
    auto *made = new QMessageBox(boxIcon(box.icon), box.title, box.text, boxButtons(box.buttons), parent);
    made->setDefaultButton(boxButton(box.byDefault));
    return made;
}

frmLogin *makePasswordDialog(QWidget *parent, const OperatorDialogs::PasswordRequest &request)
{
    return new frmLogin(request.title, request.text, request.hint, parent);
}

// Runs the dialog modally from the stack, so it is gone on return. Filter and suffix are left at
// Qt's defaults when empty.
QString chooseFile(QWidget *parent, const OperatorDialogs::FileChoice &choice, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, choice.title);
    dialog.setAcceptMode(mode);
    // Saving must also accept a name that does not exist yet, so the restriction applies to
    // opening alone.
    if (mode == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (!choice.filter.isEmpty())
        dialog.setNameFilter(choice.filter);
    if (!choice.suffix.isEmpty())
        dialog.setDefaultSuffix(choice.suffix);
    // The start path is tried as a folder, then as a file in an existing folder. If /data exists
    // but /data/out.txt does not, /data is shown with out.txt proposed; if /data is missing too,
    // the home folder is shown and the name is dropped.
    const QFileInfo start(choice.start);
    if (choice.start.isEmpty()) {
        dialog.setDirectory(QDir::homePath());
    } else if (start.isDir()) {
        dialog.setDirectory(start.absoluteFilePath());
    } else if (start.dir().exists()) {
        dialog.setDirectory(start.dir());
        dialog.selectFile(start.fileName());
    } else {
        dialog.setDirectory(QDir::homePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// The box is taken by value because the coroutine still needs it after the wait, when the caller's
// own may be gone.
QCoro::Task<Answer> QtOperatorDialogs::ask(QWidget *parent, Box box)
{
    // Opened, not run: whoever awaits the answer and the rest of the program
    // go on meanwhile.
    // Deleted only once the answer is in: a box that deleted itself as it
    // closed would take the awaited signal's delivery with it.
    QPointer<QMessageBox> shown = makeBox(parent, box);
    shown->open();
    // The event loop may destroy the parent, and the box with it, during the wait; the QPointer
    // then reads null and the deletion below is skipped.
    const int result = co_await qCoro(shown.data(), &QDialog::finished);
    if (shown)
        shown->deleteLater();
    co_return answerOf(box, result);
}

Answer QtOperatorDialogs::askNow(QWidget *parent, const Box &box)
{
    QMessageBox *shown = makeBox(parent, box);
    // exec() runs its own event loop until the box closes, so timers and other events are still
    // handled before this returns.
    const int result = shown->exec();
    delete shown;
    return answerOf(box, result);
}

QDialog *QtOperatorDialogs::open(QWidget *parent, const Box &box, std::function<void(Answer)> answered)
{
    QMessageBox *shown = makeBox(parent, box);
    // Deleted after whoever awaits its end has been told (their delivery is
    // queued, and goes with the box): connected first, so the deletion is
    // asked for only once theirs has run.
    QObject::connect(shown, &QDialog::finished, shown, &QObject::deleteLater, Qt::QueuedConnection);
    if (answered) {
        // This connection is direct, so the callback runs while the box still exists, ahead of the
        // queued deletion. It holds its own copy of the Box, since the reference passed in need
        // not outlive this call.
        QObject::connect(shown, &QDialog::finished, shown, [box, answered = std::move(answered)](int result) {
            answered(answerOf(box, result));
        });
    }
    shown->open();
    // The pointer is good only until the box has closed and its deletion has run; an owner that
    // keeps it longer needs a QPointer.
    return shown;
}

QCoro::Task<std::optional<QString>> QtOperatorDialogs::password(QWidget *parent, PasswordRequest request)
{
    QPointer<frmLogin> dialog = makePasswordDialog(parent, request);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // A dialog destroyed during the wait counts as cancelled.
    if (!dialog)
        co_return std::nullopt;
    // Kept no longer than needed: the caller takes it.
    std::optional<QString> typed;
    // The text has to be taken before the dialog is deleted. An accepted empty password is still a
    // value, distinct from the nullopt of a cancelled dialog.
    if (dialog->LoginOk())
        typed = dialog->takePassword();
    dialog->deleteLater();
    co_return typed;
}

std::optional<QString> QtOperatorDialogs::passwordNow(QWidget *parent, const PasswordRequest &request)
{
    frmLogin *dialog = makePasswordDialog(parent, request);
    // The result of exec() is not used: LoginOk() decides, just as in the awaited form.
    dialog->exec();
    std::optional<QString> typed;
    if (dialog->LoginOk())
        typed = dialog->takePassword();
    delete dialog;
    return typed;
}

QString QtOperatorDialogs::openFile(QWidget *parent, const FileChoice &choice)
{
    return chooseFile(parent, choice, QFileDialog::AcceptOpen);
}

QString QtOperatorDialogs::saveFile(QWidget *parent, const FileChoice &choice)
{
    // The dialog asks before it overwrites an existing file.
    return chooseFile(parent, choice, QFileDialog::AcceptSave);
}

// Created at the first call and kept until the program ends. Callers share this one object and
// must not delete it; it has no data of its own to get mixed up between them.
OperatorDialogs &DefaultOperatorDialogs()
{
    static QtOperatorDialogs dialogs;
    return dialogs;
}

// The title function is called for each message, so a caption that changes is picked up. The
// dialogs pointer is used unchecked and must not be null.
void OperatorMessages::tell(QWidget *parent, const QString &text) const
{
    const QString shownTitle = title ? title() : QCoreApplication::applicationName();
    dialogs->open(parent, OperatorDialogs::message(shownTitle, text));
}

} // namespace orvel
