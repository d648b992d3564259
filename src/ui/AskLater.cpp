/*
 * Shows a Yes/No box on the heap and returns at once; the callback later gets true for Yes and
 * false for any other way of closing it.
 */
#include "ui/AskLater.h"

namespace orvel {

void AskYesNoLater(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                   std::function<void(bool yes)> answer)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With the parent as context, the callback is dropped if the parent is destroyed first.
    QObject::connect(box, &QMessageBox::finished, parent,
                     [answer = std::move(answer)](int button) { answer(button == QMessageBox::Yes); });
    box->open();
}

} // namespace orvel
