/*
 * Runs a modal dialog that edits the hexadecimal id and the MSN of one port and leaves the result
 * in the PortWizardFields the caller passed in. Two signals per box carry the input: textChanged
 * checks and accepts a new text at once, while textEdited marks the box for another check when the
 * focus leaves it or a button is pressed. m_filling mutes the first path while the code itself
 * fills a box. The caller reads selNewDoid, selOrigDN and selOK after run() returns.
 */
#include "devconf/ui/frmComSetup.h"

#include "devconf/DeviceRecord.h"
#include "devconf/DeviceRegistry.h"
#include "devconf/WizardRules.h"
#include "ui/CenterOver.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace orvel {

namespace {

const QString OutOfRangeMessage = QStringLiteral("Out of range");
const QString IdUsedMessage =
    QStringLiteral("The selected Id is already used - please delete the existing entry first");

// Data port ids; the device wizard allows 255 as well.
bool portIdInRange(qint64 id)
{
    // 1 and 254 (FE) pass, 0 and 255 (FF) do not. Taking a qint64 lets a long typed number be
    // compared before it is narrowed.
    return id >= 1 && id <= 254;
}

} // namespace

frmComSetup::frmComSetup(PortWizardFields &fields, const DeviceRegistry &registry, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_f(fields),
      m_registry(registry)
{
    setObjectName(QStringLiteral("frmComSetup"));
    setWindowTitle(QStringLiteral("Serial Port Setup"));

    auto *title = new QLabel(QStringLiteral("Serial Port Setup Wizard"));
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    title->setFont(font);
    auto *text = new QLabel(QStringLiteral(
        "From your registration document, enter the Terminal Id for the UDI service on this port"));
    text->setObjectName(QStringLiteral("lblText"));
    text->setWordWrap(true);
    text->setToolTip(QStringLiteral("This is the DOID for the phone number you will give the handset"));

    auto *portLabel = new QLabel(QStringLiteral("Port Id"));
    portLabel->setObjectName(QStringLiteral("lblEntityIdentifyer"));
    m_lblPortname = new QLabel;
    m_lblPortname->setObjectName(QStringLiteral("lblPortname"));
    m_txtId = new QLineEdit;
    m_txtId->setObjectName(QStringLiteral("txtPortField0"));
    m_txtMsn = new QLineEdit;
    m_txtMsn->setObjectName(QStringLiteral("txtPortField1"));
    m_txtId->installEventFilter(this);
    m_txtMsn->installEventFilter(this);
    connect(m_txtId, &QLineEdit::textChanged, this, &frmComSetup::idChanged);
    connect(m_txtMsn, &QLineEdit::textChanged, this, &frmComSetup::msnChanged);
    // setText() emits textChanged but not textEdited, so these flags rise for the operator's own
    // input and not for a restored text.
    connect(m_txtId, &QLineEdit::textEdited, this, [this] { m_idEdited = true; });
    connect(m_txtMsn, &QLineEdit::textEdited, this, [this] { m_msnEdited = true; });

    auto *form = new QFormLayout;
    form->addRow(portLabel, m_lblPortname);
    form->addRow(QStringLiteral("Id (hex)"), m_txtId);
    form->addRow(QStringLiteral("MSN"), m_txtMsn);

    const std::array<const char *, 2> texts{"Back", "Next"};
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto *button = new QPushButton(QLatin1String(texts[i]));
        button->setObjectName(QStringLiteral("Command1_") + QString::number(i));
        // Neither button is the default: Enter in a box ends nothing.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, &frmComSetup::finish);
        buttons->addWidget(button);
        m_buttons[i] = button;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    title->setFixedWidth(360);
    text->setFixedWidth(360);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    QWidget::setTabOrder(m_txtId, m_txtMsn);
    QWidget::setTabOrder(m_txtMsn, m_buttons[0]);
    QWidget::setTabOrder(m_buttons[0], m_buttons[1]);
}

void frmComSetup::setDialogs(OperatorDialogs &dialogs)
{
    m_dialogs = &dialogs;
}

void frmComSetup::run()
{
    // The boxes are filled before adjustSize(), because the port name counts towards the width.
    // exec() then blocks in its own event loop until finish() calls done().
    load();
    adjustSize();
    CenterOver(this, parentWidget());
    exec();
}

void frmComSetup::load()
{
    // Without m_filling these setText() calls would reach idChanged() and msnChanged(), which
    // could complain about a stored value the operator never touched.
    m_filling = true;
    m_lblPortname->setText(InterfaceName(m_f.selIntManager));
    m_txtId->setText(HexId(m_f.selOrigDoid));
    m_txtMsn->setText(m_f.selOrigDN);
    m_filling = false;
    m_f.selNewDoid = m_f.selOrigDoid;
    m_f.selOK = false;
    m_idEdited = false;
    m_msnEdited = false;
    m_txtId->setFocus();
    m_txtId->selectAll();
}

bool frmComSetup::idInUse(qint64 id) const
{
    // The bounds come first because qint16(id) would wrap: 65537 would become 1 and be looked up
    // as a different id.
    return id >= std::numeric_limits<qint16>::min() && id <= std::numeric_limits<qint16>::max() &&
           m_registry.IdInUse(qint16(id));
}

void frmComSetup::idChanged(const QString &text)
{
    if (m_filling)
        return;
    const std::optional<qint64> id = ReadHexId(text);
    // Only the range decides while typing, since a used id can be the beginning of a longer one:
    // on the way to 1F the box holds 1. Whether the id is taken is left to leftIdBox().
    if (id && portIdInRange(*id)) {
        m_f.selNewDoid = qint32(*id);
        m_f.selOK = true;
        return;
    }
    // Here idInUse() only picks the wording. Typing FF first stores 15 for the F, then 255 fails
    // the range and restoreId() puts the old text back.
    tell(id && idInUse(*id) ? IdUsedMessage : OutOfRangeMessage);
    restoreId();
}

void frmComSetup::restoreId()
{
    // Putting the old id back counts as a change: it becomes the new id again
    // (unless the port came with an id outside the range, which is kept as it
    // is without a second message).
    const QString old = HexId(m_f.selOrigDoid);
    if (portIdInRange(m_f.selOrigDoid)) {
        m_txtId->setText(old);
    } else {
        m_filling = true;
        m_txtId->setText(old);
        m_filling = false;
    }
    m_idEdited = false;
}

void frmComSetup::leftIdBox()
{
    if (!m_idEdited)
        return;
    // Cleared before any message, so that a second queued check, or the one in finish(), does not
    // report the same text twice.
    m_idEdited = false;
    const std::optional<qint64> id = ReadHexId(m_txtId->text());
    if (!id) {
        tell(OutOfRangeMessage);
        restoreId();
        return;
    }
    // The port's own id may itself be listed as used, so it passes the first test when it equals
    // selOrigDoid.
    if ((idInUse(*id) && *id != m_f.selOrigDoid) || !portIdInRange(*id)) {
        tell(idInUse(*id) ? IdUsedMessage : OutOfRangeMessage);
        restoreId();
        return;
    }
    m_f.selNewDoid = qint32(*id);
    m_f.selOK = true;
}

void frmComSetup::msnChanged(const QString &text)
{
    if (m_filling)
        return;
    if (IsDecimalDigits(text)) {
        m_f.selOK = true;
        // An accepted MSN overwrites selOrigDN, so this field is both the text restoreMsn() falls
        // back to and the result the caller reads.
        m_f.selOrigDN = text;
        return;
    }
    tell(QStringLiteral("Must be numeric"));
    restoreMsn();
}

void frmComSetup::restoreMsn()
{
    // Unlike an id put back by restoreId(), a restored MSN does not count as a change:
    // msnChanged() returns early and selOK keeps its value.
    m_filling = true;
    m_txtMsn->setText(m_f.selOrigDN);
    m_filling = false;
    m_msnEdited = false;
}

void frmComSetup::leftMsnBox()
{
    if (!m_msnEdited)
        return;
    m_msnEdited = false;
    msnChanged(m_txtMsn->text());
}

bool frmComSetup::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_txtId || watched == m_txtMsn) && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Qt has already moved the focus when FocusOut arrives, so this is the widget that
        // receives it.
        const QWidget *to = QApplication::focusWidget();
        // A message box taking the focus is not the operator leaving the box,
        // and a click on a button checks both boxes itself before it ends the
        // dialog. The check runs after the focus change, so that its message
        // box does not interrupt it.
        const bool clickOnButton =
            reason == Qt::MouseFocusReason && (to == m_buttons[0] || to == m_buttons[1]);
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !clickOnButton) {
            if (watched == m_txtId)
                QTimer::singleShot(0, this, &frmComSetup::leftIdBox);
            else
                QTimer::singleShot(0, this, &frmComSetup::leftMsnBox);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmComSetup::finish()
{
    // An id typed but not yet checked on leaving its box is checked now, so
    // that neither button writes an id that belongs to another device.
    leftIdBox();
    leftMsnBox();
    // done() is called directly because reject() does nothing here. Back and Next give the same
    // result code; selOK alone decides it.
    done(m_f.selOK ? QDialog::Accepted : QDialog::Rejected);
}

void frmComSetup::reject() {}

void frmComSetup::tell(const QString &text)
{
    m_dialogs->askNow(this, OperatorDialogs::message(windowTitle(), text));
}

} // namespace orvel
