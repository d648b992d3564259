/*
 * Asks in two ways: warning, carefulQuestion and password hold the caller in a dialog's own event
 * loop, while messageOpen and questionAwaited open a box and let the program's loop run on.
 */
#include "app/Prompter.h"

#include <QCoro/QCoroSignal>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace orvel {

void Prompter::warning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

bool Prompter::carefulQuestion(QWidget *parent, const QString &title, const QString &text)
{
    // Escape also comes back as No.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QWidget *Prompter::messageOpen(QWidget *parent, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    // The box deletes itself once closed, so a caller that keeps the returned pointer must guard
    // it, for instance with QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

QCoro::Task<bool> Prompter::questionAwaited(QWidget *parent, const QString &title, const QString &text)
{
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    // The answer comes with the signal, so the box need not be read after it closes and deletes
    // itself.
    const int answer = co_await qCoro(box.data(), &QDialog::finished);
    co_return answer == QMessageBox::Yes;
}

} // namespace orvel

namespace orvel {

std::optional<QString> Prompter::password(QWidget *parent, const QString &title, const QString &text)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, text, QLineEdit::Password, QString(), &ok);
    // Cancelled gives nothing, whereas OK on an empty line gives an empty string.
    if (!ok)
        return std::nullopt;
    return answer;
}

} // namespace orvel
