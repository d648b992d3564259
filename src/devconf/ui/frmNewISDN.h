#pragma once
// The device wizard the Device Manager opens over itself: a new ISDN device
// (intro page: terminal id and service; details page: MSN and options), an
// edited ISDN device (details page only), an analog port (intro and details),
// or a dedicated handset's two MSNs (handset page). It checks the operator's
// input against the ids and MSNs in use, writes the result into the fields
// the Device Manager lent it and says which exit ended it; it sends nothing
// to the unit itself.

#include "devconf/DeviceRecord.h"
#include "devconf/WizardFields.h"
#include "ui/OperatorDialogs.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace orvel {

class DeviceRegistry;

class frmNewISDN : public QDialog
{
    Q_OBJECT

public:
    // terminalModel: as the modem detection found it (0..6, 7 unknown).
    frmNewISDN(IsdnWizardFields &fields, const DeviceRegistry &registry, int terminalModel,
               QWidget *parent = nullptr);

    // Shows the wizard modally over its parent; returns the exit that ended
    // it. selOK in the fields tells whether to write.
    IsdnWizardExit run();

    // Every message the wizard gives goes to the operator through these
    // dialogs (an information box with an OK button over the wizard); they
    // must outlive the wizard. Its beep can be replaced where no operator is
    // present.
    using BeepHandler = std::function<void()>;
    void setDialogs(OperatorDialogs &dialogs);
    void setBeepHandler(BeepHandler handler);

    // Escape and closing the window act as the visible page's "Back".
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One of the handset page's two rows.
    struct HandsetRow
    {
        QComboBox *service = nullptr;
        QLineEdit *msn = nullptr;
        QLineEdit *id = nullptr;
        // What the boxes showed when the page opened.
        QString startService;
        QString startMsn;
        QString startId;
    };

    void buildIntroPage();
    void buildDetailsPage();
    void buildHandsetPage();

    void activate();
    void showIntroPage();
    void buildServiceList();
    void showDetailsPage();
    void loadHandsetPage();

    void servicePicked(const QString &name);
    void idEntered();
    bool idBoxAcceptable();
    void leftIdBox();
    void introNext();
    void detailsOk();
    void detailsBack();

    void handsetServicePicked(int row, const QString &name);
    void handsetServiceTyped(int row);
    void handsetRowFromBoxes(int row);
    void handsetNameChanged(const QString &text);
    void handsetOk();

    void setOption(bool DeviceRecord::*option, bool IsdnWizardFields::*field, bool on);
    void finish(IsdnWizardExit exit, bool ok);
    void tell(const QString &text);
    bool isAnalogPort() const { return m_f.selTaPort != 255; }
    bool idTakenByOther(qint64 id) const;
    QPushButton *visibleBack() const;

    IsdnWizardFields &m_f;
    const DeviceRegistry &m_registry;
    const int m_model;
    IsdnWizardExit m_exit = IsdnWizardExit::IsdnExit;
    OperatorDialogs *m_dialogs = &DefaultOperatorDialogs();
    BeepHandler m_beep;

    // The analog port's id, MSN and service as it was opened; a new device has
    // no id of its own (9999).
    qint32 m_origId = 9999;
    QString m_origMsn;
    int m_origService = 0;
    // The handset's two MSN entries while the handset page is open.
    std::array<DeviceRecord, 2> m_hs;
    std::array<HandsetRow, 2> m_rows;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_frmIntro = nullptr;
    QWidget *m_frmConfig = nullptr;
    QWidget *m_frmHS = nullptr;
    std::array<QPushButton *, 6> m_cmdTop{};

    QLabel *m_introTitle = nullptr;
    QLabel *m_introText = nullptr;
    QComboBox *m_comboService = nullptr;
    QLineEdit *m_txtId = nullptr;

    QLabel *m_detailsTitle = nullptr;
    QLabel *m_detailsText = nullptr;
    QLineEdit *m_txtMsn = nullptr;
    QCheckBox *m_checkEcho = nullptr;
    QCheckBox *m_checkAccessDetails = nullptr;
    QCheckBox *m_chkProDetails = nullptr;
    QCheckBox *m_checkCharge = nullptr;
    QCheckBox *m_checkStu = nullptr;
    QLabel *m_accessNote = nullptr;

    QLineEdit *m_txtName = nullptr;
    QCheckBox *m_chkProHandset = nullptr;
    QCheckBox *m_checkAccessHandset = nullptr;
};

} // namespace orvel
