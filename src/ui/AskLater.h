#pragma once
// A Yes/No question that does not block: the box opens over its parent and
// the answer reaches the caller when the operator has chosen, while the
// event loop (and whatever job runs) goes on. No is the default button.

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace orvel {

void AskYesNoLater(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                   std::function<void(bool yes)> answer);

} // namespace orvel
