/*
 * Runs a modal wizard that adds or edits a device, sets up an analog port or configures handsets,
 * working directly on the caller's IsdnWizardFields. run() clears the result, activate() picks the
 * first page, and the buttons then move between the id and details pages or end the dialog through
 * finish(). The details page's check boxes write to the fields at once, the id is written once it
 * has passed its checks, and the directory number only on OK. Fields can therefore have changed
 * after Back too, and selOK tells whether the use was completed.
 */
#include "devconf/ui/frmNewISDN.h"

#include "devconf/DeviceRegistry.h"
#include "devconf/WizardRules.h"
#include "ui/CenterOver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvel {

namespace {

const QString WizardTitle = QStringLiteral("ISDN Setup Wizard");
const QString EditorTitle = QStringLiteral("ISDN Setup Editor");
const QString IntroText =
    QStringLiteral("From your registration document, enter the Terminal Id and service type for this device");
const QString DetailsText =
    QStringLiteral("The Directory number or MSN must be entered on the actual device and "
                   "below to facilitate routing of calls to this device");
const QString IdRangeMessage = QStringLiteral("A hex value between 1 and FF");
const QString IdInUseMessage =
    QStringLiteral("The Id is already in use - please delete the existing entry first");

// The width the pages' texts wrap at, so that every page has the same shape.
constexpr int PageWidth = 430;

QLabel *titleLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    // Scaled from the default font, so 8 points become 10; the fractional setter keeps sizes such
    // as 11.25, which 9 points give.
    font.setPointSizeF(font.pointSizeF() * 1.25);
    label->setFont(font);
    return label;
}

QLabel *textLabel(const char *name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

QCheckBox *optionBox(const char *name, const QString &text, const QString &tip = QString())
{
    auto *box = new QCheckBox(text);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(tip);
    return box;
}

// Tab goes through the controls in the order they are shown.
void chainTabOrder(std::initializer_list<QWidget *> widgets)
{
    // Links neighbours pair by pair: for A, B, C the calls are A to B, then B to C. The first
    // widget has no predecessor, hence the null test.
    QWidget *previous = nullptr;
    for (QWidget *w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// A checked state set by the wizard itself, not by the operator: it does not
// count as the operator's choice.
void setShown(QCheckBox *box, bool on)
{
    // Without the blocker, toggled would reach setOption(), which also writes the flag into both
    // m_hs records.
    const QSignalBlocker block(box);
    box->setChecked(on);
}

} // namespace

frmNewISDN::frmNewISDN(IsdnWizardFields &fields, const DeviceRegistry &registry, int terminalModel,
                       QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_f(fields),
      m_registry(registry), m_model(terminalModel)
{
    setObjectName(QStringLiteral("frmNewISDN"));
    m_beep = [] { QApplication::beep(); };

    // The index is the button's identity in the connections, page layouts and tab order: 0 and 1
    // are Back and Next of the id page, 2 and 4 Back and OK of the details page, 5 and 3 Back and
    // OK of the handset page.
    const std::array<const char *, 6> texts{"Back", "Next", "Back", "OK", "OK", "Back"};
    const std::array<const char *, 6> tips{"Quit Setup",     "Continue with setup", "Back ",
                                           "Complete setup", "Complete setup",      "Quit Setup"};
    for (size_t i = 0; i < m_cmdTop.size(); ++i) {
        // Created without a parent; the page whose layout takes the button becomes its owner.
        auto *button = new QPushButton(QLatin1String(texts[i]));
        button->setObjectName(QStringLiteral("cmdTop") + QString::number(i));
        button->setToolTip(QLatin1String(tips[i]));
        // Only the button a page names as its default answers Enter.
        button->setAutoDefault(false);
        m_cmdTop[i] = button;
    }
    connect(m_cmdTop[0], &QPushButton::clicked, this, [this] { finish(IsdnWizardExit::IsdnExit, false); });
    connect(m_cmdTop[1], &QPushButton::clicked, this, &frmNewISDN::introNext);
    connect(m_cmdTop[2], &QPushButton::clicked, this, &frmNewISDN::detailsBack);
    connect(m_cmdTop[3], &QPushButton::clicked, this, &frmNewISDN::handsetOk);
    connect(m_cmdTop[4], &QPushButton::clicked, this, &frmNewISDN::detailsOk);
    connect(m_cmdTop[5], &QPushButton::clicked, this, [this] { finish(IsdnWizardExit::IsdnExit, false); });

    // The stack and the buttons must exist before the pages are built, because the build methods
    // put the buttons into their rows and add the finished page to the stack.
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("pages"));
    buildIntroPage();
    buildDetailsPage();
    buildHandsetPage();

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_pages);

    // Tab order can only link widgets of the same window, so this waits until the pages are in the
    // stack and the stack is in the dialog's layout.
    chainTabOrder({m_comboService, m_txtId, m_cmdTop[0], m_cmdTop[1]});
    chainTabOrder({m_txtMsn, m_checkEcho, m_checkAccessDetails, m_chkProDetails, m_checkCharge, m_checkStu,
                   m_cmdTop[2], m_cmdTop[4]});
    chainTabOrder({m_txtName, m_rows[0].service, m_rows[0].msn, m_rows[0].id, m_rows[1].service,
                   m_rows[1].msn, m_rows[1].id, m_chkProHandset, m_checkAccessHandset, m_cmdTop[5],
                   m_cmdTop[3]});
}

void frmNewISDN::setDialogs(OperatorDialogs &dialogs)
{
    // Only the pointer is kept, so the dialogs must live as long as the wizard can still show a
    // message.
    m_dialogs = &dialogs;
}

void frmNewISDN::setBeepHandler(BeepHandler handler)
{
    // introNext() calls the handler without testing it, so it has to be callable.
    m_beep = std::move(handler);
}

namespace {

QHBoxLayout *buttonRow(QPushButton *back, QPushButton *forward)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(back);
    row->addWidget(forward);
    return row;
}

QVBoxLayout *pageLayout(QWidget *page, QLabel *title, QLabel *text)
{
    // With the width fixed, a long text wraps and adds height instead of widening the window.
    page->setFixedWidth(PageWidth);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(8);
    return layout;
}

} // namespace

void frmNewISDN::buildIntroPage()
{
    m_frmIntro = new QWidget;
    m_frmIntro->setObjectName(QStringLiteral("frmIntro"));
    m_introTitle = titleLabel("Label1_1");
    m_introText = textLabel("Label2_11", IntroText);
    auto *layout = pageLayout(m_frmIntro, m_introTitle, m_introText);

    m_comboService = new QComboBox;
    m_comboService->setObjectName(QStringLiteral("comboDECT0"));
    m_comboService->setToolTip(QStringLiteral("Std. or High Quality voice service"));
    // textActivated comes only from the operator's pick, so filling the list or selecting an entry
    // from code does not propose a new id. Picking the entry already shown does emit it.
    connect(m_comboService, &QComboBox::textActivated, this, &frmNewISDN::servicePicked);

    m_txtId = new QLineEdit;
    m_txtId->setObjectName(QStringLiteral("txtDECT0"));
    m_txtId->setToolTip(QStringLiteral("This is the DOID for the phone number you will give the handset"));
    // The filter catches Enter and the loss of focus in this box; both lead to a check of the id.
    m_txtId->installEventFilter(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Service"), m_comboService);
    form->addRow(QStringLiteral("Terminal Id (hex)"), m_txtId);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addSpacing(10);
    layout->addLayout(buttonRow(m_cmdTop[0], m_cmdTop[1]));
    m_pages->addWidget(m_frmIntro);
}

void frmNewISDN::buildDetailsPage()
{
    m_frmConfig = new QWidget;
    m_frmConfig->setObjectName(QStringLiteral("frmConfig"));
    m_detailsTitle = titleLabel("Label1_0");
    m_detailsText = textLabel("Label2_0", DetailsText);
    auto *layout = pageLayout(m_frmConfig, m_detailsTitle, m_detailsText);

    const QString msnTip =
        QStringLiteral("This Directory Number (MSN) is used to route calls to this device");
    m_txtMsn = new QLineEdit;
    m_txtMsn->setObjectName(QStringLiteral("txtIsdnMSN"));
    m_txtMsn->setToolTip(msnTip);
    auto *msnLabel = new QLabel(QStringLiteral("MSN"));
    msnLabel->setToolTip(msnTip);
    auto *form = new QFormLayout;
    form->addRow(msnLabel, m_txtMsn);
    layout->addLayout(form);

    m_checkEcho = optionBox("CheckEcho", QStringLiteral("Echo Cancellation"),
                            QStringLiteral("Control the application of Echo Cancellation on this device"));
    m_checkAccessDetails = optionBox("CheckAccess1", QStringLiteral("Require Access Code per call*"));
    m_chkProDetails = optionBox("chkPro0", QStringLiteral("Professional Priority Service"));
    m_checkCharge = optionBox("CheckCharge2", QStringLiteral("Apply charge tone*"));
    m_checkStu = optionBox(
        "CheckSTU", QStringLiteral("Allow STU"),
        QStringLiteral("If STU is allowed, then a Secure Telephony Unit may operate via this connection"));
    for (QCheckBox *box : {m_checkEcho, m_checkAccessDetails, m_chkProDetails, m_checkCharge, m_checkStu})
        layout->addWidget(box);
    m_accessNote = textLabel("labAccessCode8",
                             QStringLiteral("*Access codes must be enabled system wide to take effect"));
    layout->addWidget(m_accessNote);

    // Each connection names the same flag twice, once in DeviceRecord and once in the wizard
    // fields. The two must match, or a box would change one option in the fields and another in
    // the m_hs records.
    connect(m_checkEcho, &QCheckBox::toggled, this,
            [this](bool on) { setOption(&DeviceRecord::Echo, &IsdnWizardFields::selEcho, on); });
    connect(m_checkStu, &QCheckBox::toggled, this,
            [this](bool on) { setOption(&DeviceRecord::Stu, &IsdnWizardFields::selSTU, on); });
    connect(m_checkAccessDetails, &QCheckBox::toggled, this, [this](bool on) {
        setOption(&DeviceRecord::AccessCodes, &IsdnWizardFields::selAccessCodes, on);
    });
    connect(m_checkCharge, &QCheckBox::toggled, this,
            [this](bool on) { setOption(&DeviceRecord::ChargeTone, &IsdnWizardFields::selChargeTone, on); });
    connect(m_chkProDetails, &QCheckBox::toggled, this,
            [this](bool on) { setOption(&DeviceRecord::Proff, &IsdnWizardFields::selProff, on); });

    layout->addStretch(1);
    layout->addSpacing(10);
    layout->addLayout(buttonRow(m_cmdTop[2], m_cmdTop[4]));
    m_pages->addWidget(m_frmConfig);
}

// Blocks in exec() until finish() ends the dialog. OK and Back on the id and details pages both
// return IsdnExit, so the return value does not tell them apart; selOK does.
IsdnWizardExit frmNewISDN::run()
{
    // Nothing is written unless an ending of this use says so, whatever the
    // previous use left.
    m_f.selOK = false;
    m_exit = IsdnWizardExit::IsdnExit;
    activate();
    // Sized after activate(), which changes texts and hides boxes, and before centring, so that
    // the window is placed with its final size.
    adjustSize();
    CenterOver(this, parentWidget());
    exec();
    return m_exit;
}

void frmNewISDN::activate()
{
    const bool professional = m_model == 0;
    m_chkProDetails->setVisible(professional);
    m_chkProHandset->setVisible(professional);

    // Handset configuration takes precedence over selEdit and has a page of its own; the id and
    // details pages are not entered from here.
    if (m_f.selHsConfig) {
        setWindowTitle(QStringLiteral("Handset Configuration"));
        m_pages->setCurrentWidget(m_frmHS);
        loadHandsetPage();
        return;
    }
    // The standard texts are put back on every use, because the two page methods called below
    // replace them for an analog port. They must therefore be set before those calls.
    const QString title = m_f.selEdit ? EditorTitle : WizardTitle;
    m_introTitle->setText(title);
    m_introText->setText(IntroText);
    m_detailsTitle->setText(title);
    m_detailsText->setText(DetailsText);
    setWindowTitle(m_f.selEdit ? QStringLiteral("Edit ISDN device") : QStringLiteral("Add ISDN device"));
    if (m_f.selEdit)
        showDetailsPage();
    else
        showIntroPage();
}

void frmNewISDN::showIntroPage()
{
    // An analog port already has a service, id and number. They are remembered so that
    // servicePicked() can recognise an unchanged choice, the port's own id is not reported as
    // taken, and the details page can offer the old number again.
    if (isAnalogPort()) {
        m_origService = m_f.selService;
        m_origId = m_f.selDoid;
        m_origMsn = m_f.selDirNo;
        m_introTitle->setText(QStringLiteral("Change Port Setup"));
        m_introText->setText(
            QStringLiteral("To change the service type for this port select from the list below"));
        setWindowTitle(QStringLiteral("Analog port setup"));
    } else {
        m_f.selDoid = 0;
    }

    // Settles the service before the list and the suggested id, which both depend on it. A known
    // service of 15 becomes 0, and so does one the analog port does not allow. For a model outside
    // 0 to 6 selService stays as it came in.
    if (m_f.selKnownService == 15) {
        m_f.selService = 0;
    } else if (m_model >= 0 && m_model <= 6) {
        m_f.selService = m_f.selKnownService;
        if (isAnalogPort() && !AnalogPortAllows(m_model, m_f.selService)) {
            // The message needs the refused service, so it is shown before the value is replaced.
            // It can appear before the wizard itself is visible, since activate() runs ahead of
            // exec().
            tell(IllegalServiceText(m_model, m_f.selService));
            m_f.selService = 0;
        }
    }
    buildServiceList();

    if (!isAnalogPort()) {
        // A new device has no id of its own. 9999 lies outside 1 to 255, so the exception for the
        // own id in idTakenByOther() can never match.
        m_origId = 9999;
        m_f.selDoid = m_registry.SuggestId(m_f.selService, m_origId, m_model);
    }
    // OK on the details page gives up the default role; Next gets it in idEntered() once an id has
    // been accepted.
    m_cmdTop[4]->setDefault(false);
    m_pages->setCurrentWidget(m_frmIntro);
    m_txtId->setText(Hex2(m_f.selDoid));
    m_comboService->setCurrentIndex(m_comboService->findText(ServiceName(m_f.selService)));
    m_comboService->setFocus();
}

void frmNewISDN::buildServiceList()
{
    const QSignalBlocker block(m_comboService);
    m_comboService->clear();
    // The current service goes first and is skipped in the loop, so it stays selectable even when
    // it is not offered and never appears twice. With 1 current and 0, 1, 2 offered, the list
    // reads 1, 0, 2. A current service without a name is left out altogether.
    const QString current = ServiceName(m_f.selService);
    if (!current.isEmpty())
        m_comboService->addItem(current);
    const bool restricted = isAnalogPort() || m_f.selHsInstance != 255;
    for (int service : OfferedServices(m_model, restricted)) {
        if (service != m_f.selService)
            m_comboService->addItem(ServiceName(service));
    }
}

void frmNewISDN::servicePicked(const QString &name)
{
    if (m_pages->currentWidget() != m_frmIntro)
        return;
    m_f.selService = ServiceCode(name);
    // Picking the port's original service keeps its original id, but only while that id is still
    // set. With service 0 and id 5, picking 0 changes nothing; after picking 1 and getting id 9,
    // going back to 0 asks for a new suggestion, because 9 is not 5.
    if (isAnalogPort() && m_f.selService == m_origService && m_f.selDoid == m_origId)
        return;
    m_f.selDoid = m_registry.SuggestId(m_f.selService, m_origId, m_model);
    m_txtId->setText(Hex2(m_f.selDoid));
}

// The range test comes first so that the cast to qint16 cannot lose digits; a value such as 70000
// gives false here and is left to the caller's range message. For a port whose own id is 18, 18 is
// not taken, while for a new device it is if the registry holds it.
bool frmNewISDN::idTakenByOther(qint64 id) const
{
    return id >= 1 && id <= 255 && m_registry.IdInUse(qint16(id)) && id != m_origId;
}

// Handles Enter in the id box. An accepted id makes Next the default and moves the focus to the
// service list, so a second Enter continues the wizard.
void frmNewISDN::idEntered()
{
    const std::optional<qint64> id = ReadHexId(m_txtId->text());
    if (id && *id >= 1 && *id <= 255) {
        // Enter refuses an id in use just as leaving the box does: taking it
        // would overwrite another device's entry.
        if (idTakenByOther(*id)) {
            tell(IdInUseMessage);
            m_txtId->setFocus();
            m_txtId->selectAll();
            return;
        }
        m_f.selDoid = qint32(*id);
        m_cmdTop[1]->setDefault(true);
    } else {
        tell(IdRangeMessage);
        // Clearing the box also prevents a second message: moving the focus away triggers the
        // check in leftIdBox(), and that accepts an empty box.
        m_txtId->clear();
    }
    m_comboService->setFocus();
}

// Shared by leaving the box and by Next. An empty box passes, so the operator may leave it blank
// for now, but selDoid then keeps its earlier value and introNext() has to test for the blank
// itself. A value of 255 is stored; 256 is refused, and unlike in idEntered() the focus returns to
// the box.
bool frmNewISDN::idBoxAcceptable()
{
    const QString text = m_txtId->text();
    if (text.isEmpty())
        return true;
    const std::optional<qint64> id = ReadHexId(text);
    if (id && *id >= 1 && *id <= 255) {
        if (idTakenByOther(*id)) {
            tell(IdInUseMessage);
            m_txtId->setFocus();
            m_txtId->selectAll();
            return false;
        }
        m_f.selDoid = qint32(*id);
        return true;
    }
    tell(IdRangeMessage);
    m_txtId->clear();
    m_txtId->setFocus();
    return false;
}

// Started by a zero timer from eventFilter(). Before it fires, the wizard may have closed, moved
// to another page or put the focus back into the box, and in those cases nothing is checked.
void frmNewISDN::leftIdBox()
{
    // The check runs once the focus has settled, outside the focus change, so
    // that its message box does not interrupt a click in progress.
    if (!isVisible() || m_pages->currentWidget() != m_frmIntro || m_txtId->hasFocus())
        return;
    idBoxAcceptable();
}

bool frmNewISDN::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtId) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                idEntered();
                // Enter is consumed here; passed on, it could also press the dialog's default
                // button.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Qt has already switched its focus widget when FocusOut is delivered, so this is the
            // widget gaining the focus, not the id box.
            const QWidget *to = QApplication::focusWidget();
            // A message box or pop-up taking the focus is not the operator
            // leaving the box; a click on "Next" checks the box itself and one
            // on "Back" quits.
            const bool clickOnButton =
                reason == Qt::MouseFocusReason && (to == m_cmdTop[0] || to == m_cmdTop[1]);
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !clickOnButton)
                QTimer::singleShot(0, this, &frmNewISDN::leftIdBox);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The check runs first because it writes the typed id to selDoid, which is tested next. It has
// already shown its message when it fails, so the beep is left for the empty box.
void frmNewISDN::introNext()
{
    if (!idBoxAcceptable())
        return;
    // An emptied box holds no id, whatever was proposed before.
    if (!m_txtId->text().isEmpty() && m_f.selDoid > 0 && m_f.selDoid < 256) {
        showDetailsPage();
        return;
    }
    m_beep();
    m_txtId->setFocus();
}

// Hides all options, then shows those that fit the service, so nothing remains from an earlier
// visit. For model 0, service 1 shows access code, priority and echo; service 0 adds charge tone
// and, on interface 0, STU; service 2 shows echo alone; other services leave only the number.
void frmNewISDN::showDetailsPage()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_checkEcho, m_checkAccessDetails, m_chkProDetails,
                                                       m_checkCharge, m_checkStu, m_accessNote})
        w->setVisible(false);
    const int service = m_f.selService;
    const bool speech = service == 0 || service == 1;
    if (speech) {
        setShown(m_chkProDetails, m_f.selProff);
        setShown(m_checkAccessDetails, m_f.selAccessCodes);
        m_checkAccessDetails->setVisible(true);
        m_accessNote->setVisible(true);
        m_chkProDetails->setVisible(m_model == 0);
    }
    if (service == 0) {
        setShown(m_checkStu, m_f.selSTU);
        setShown(m_checkCharge, m_f.selChargeTone);
        m_checkCharge->setVisible(true);
    }
    if (isAnalogPort()) {
        m_detailsTitle->setText(QStringLiteral("Analog Port Setup"));
        m_detailsText->setText(QStringLiteral("Select the MSN for this port, this value will then be "
                                              "automatically programmed into the device"));
    }
    const bool echoService = service == 0 || service == 1 || service == 2;
    m_checkStu->setVisible(m_f.selInterface == 0 && service == 0);

    // Editing keeps the stored number and echo setting, and an analog port gets back the number
    // saved by showIntroPage(). A new device gets defaults on every entry, so going Back and then
    // Next replaces a typed number and an echo choice with fresh proposals.
    if (m_f.selEdit) {
        m_origMsn = m_f.selDirNo;
    } else if (isAnalogPort()) {
        m_f.selDirNo = m_origMsn;
    } else {
        m_f.selEcho = echoService;
        m_f.selDirNo = m_registry.FirstFreeMsn(service, false);
    }
    // Must follow the branch above, which may just have set selEcho for a new device.
    setShown(m_checkEcho, m_f.selEcho);
    m_checkEcho->setVisible(echoService);
    m_txtMsn->setText(m_f.selDirNo);
    m_txtMsn->selectAll();

    m_cmdTop[4]->setDefault(true);
    m_pages->setCurrentWidget(m_frmConfig);
    m_txtMsn->setFocus();
}

// Text that is not decimal digits keeps the page open without a message. Only here does the typed
// number reach selDirNo.
void frmNewISDN::detailsOk()
{
    const QString msn = m_txtMsn->text();
    if (!IsDecimalDigits(msn))
        return;
    m_f.selDirNo = msn;
    finish(IsdnWizardExit::IsdnExit, true);
}

void frmNewISDN::detailsBack()
{
    // An edit starts on this page, so there is no earlier page to return to and Back ends the
    // wizard.
    if (m_f.selEdit) {
        finish(IsdnWizardExit::IsdnExit, false);
        return;
    }
    m_cmdTop[4]->setDefault(false);
    // Switches the page directly instead of calling showIntroPage(), which would reset the service
    // and id the operator has already chosen.
    m_pages->setCurrentWidget(m_frmIntro);
    m_txtId->setFocus();
}

// The member pointers let one method serve all five boxes. The flag goes to the wizard field and
// to both m_hs records, so an option chosen once holds for the two of them.
void frmNewISDN::setOption(bool DeviceRecord::*option, bool IsdnWizardFields::*field, bool on)
{
    m_f.*field = on;
    m_hs[0].*option = on;
    m_hs[1].*option = on;
}

QPushButton *frmNewISDN::visibleBack() const
{
    if (m_pages->currentWidget() == m_frmIntro)
        return m_cmdTop[0];
    if (m_pages->currentWidget() == m_frmConfig)
        return m_cmdTop[2];
    return m_cmdTop[5];
}

// Escape arrives here and acts as the current page's Back. For a new device on the details page,
// that returns to the id page instead of closing the wizard.
void frmNewISDN::reject()
{
    visibleBack()->click();
}

// Ends through done(), because reject() is overridden to click Back, and Back leads here again.
// The result is stored first, so it is in place when exec() returns to run().
void frmNewISDN::finish(IsdnWizardExit exit, bool ok)
{
    m_f.selOK = ok;
    m_exit = exit;
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

void frmNewISDN::tell(const QString &text)
{
    // The box takes the wizard's current title, so the page methods set the window title before
    // they can report anything.
    m_dialogs->askNow(this, OperatorDialogs::message(windowTitle(), text));
}

} // namespace orvel
