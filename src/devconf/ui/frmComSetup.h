#pragma once
// The port wizard the Device Manager opens for one of the unit's data ports
// (RS232(A), RS232(B), USB): the port's terminal id and MSN, checked against
// the id range and the ids in use as they are typed. Either button ends it;
// the fields' selOK tells the Device Manager whether to write the port.

#include "devconf/WizardFields.h"
#include "ui/OperatorDialogs.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvel {

class DeviceRegistry;

class frmComSetup : public QDialog
{
    Q_OBJECT

public:
    frmComSetup(PortWizardFields &fields, const DeviceRegistry &registry, QWidget *parent = nullptr);

    // Shows the dialog modally; either button ends it (selOK tells whether
    // to write).
    void run();

    // Every message goes to the operator through these dialogs (an
    // information box with an OK button over the dialog); they must outlive
    // the dialog.
    void setDialogs(OperatorDialogs &dialogs);

    // Neither button cancels (both end with what was accepted), so Escape and
    // closing the window do nothing.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void idChanged(const QString &text);
    void msnChanged(const QString &text);
    void leftIdBox();
    void leftMsnBox();
    void restoreId();
    void restoreMsn();
    void finish();
    bool idInUse(qint64 id) const;
    void tell(const QString &text);

    PortWizardFields &m_f;
    const DeviceRegistry &m_registry;
    OperatorDialogs *m_dialogs = &DefaultOperatorDialogs();

    QLabel *m_lblPortname = nullptr;
    QLineEdit *m_txtId = nullptr;
    QLineEdit *m_txtMsn = nullptr;
    std::array<QPushButton *, 2> m_buttons{};

    // Set while the wizard itself fills or restores a box, so that its own
    // text is not taken for the operator's.
    bool m_filling = false;
    // The operator changed the box since it was last checked on leaving.
    bool m_idEdited = false;
    bool m_msnEdited = false;
};

} // namespace orvel
