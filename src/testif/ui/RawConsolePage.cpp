/*
 * Lays out the raw console's controls and turns clicks, keys and timer ticks into calls on a
 * RawConsole, which holds the base, the history and the repeat state. The button, Enter and the
 * timer all end in Send, which checks the link, has the line encoded, emits the bytes and then
 * sets the timer to match the state. An event filter handles the send line's history keys and
 * focus, and the click that copies the label's text into it. Received text goes the other way, to
 * the shared console box, in the form of the current base.
 */
#include "testif/ui/RawConsolePage.h"

#include "testif/ui/ConsoleBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace orvel {

namespace {

// The parent goes last, after the widget's own arguments, as the Qt constructors used here expect.
template <typename W, typename... Args>
W *make(QWidget *parent, const char *name, const QRect &geometry, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

const QString TypedTip = QStringLiteral("Send characters as they are typed");

} // namespace

RawConsolePage::RawConsolePage(ConsoleBox *console, QWidget *parent) : QWidget(parent), m_rx(console)
{
    setObjectName(QStringLiteral("fmOnTab4"));
    resize(589, 136);

    m_lblSendRaw = make<QLabel>(this, "lblSendRaw", {8, 2, 200, 18}, QStringLiteral("Send Raw"));
    QFont bold = m_lblSendRaw->font();
    bold.setBold(true);
    m_lblSendRaw->setFont(bold);

    m_frmTx = make<QGroupBox>(this, "frmTx", {8, 22, 380, 74}, QStringLiteral("Tx"));
    m_lblRec = make<QLabel>(m_frmTx, "lblRec", {60, 18, 310, 18});
    m_lblRec->setCursor(Qt::PointingHandCursor);
    m_lblRawBytes = make<QLabel>(m_frmTx, "lblRawBytes", {8, 42, 50, 22}, QStringLiteral("Send"));
    m_txtRawBytes = make<QLineEdit>(m_frmTx, "txtRawBytes", {60, 42, 310, 24}, QStringLiteral("at"));

    m_frmBase = make<QGroupBox>(this, "frmBase", {396, 22, 185, 48}, QStringLiteral("Base"));
    m_optHex = make<QRadioButton>(m_frmBase, "optHex", {8, 20, 52, 22}, QStringLiteral("Hex"));
    m_optDec = make<QRadioButton>(m_frmBase, "optDec", {64, 20, 52, 22}, QStringLiteral("Dec"));
    m_optAscii = make<QRadioButton>(m_frmBase, "optAscii", {120, 20, 60, 22}, QStringLiteral("Ascii"));
    // Has to agree with RawConsole's initial base; setChecked does not emit clicked, so it never
    // runs chooseBase.
    m_optAscii->setChecked(true);

    m_chkAutoSend = make<QCheckBox>(this, "chkAutoSend", {396, 74, 92, 22}, QStringLiteral("auto send"));
    m_chkRepeat = make<QCheckBox>(this, "chkRepeat", {496, 74, 85, 22}, QStringLiteral("repeat"));
    m_chkAutoSend->setToolTip(TypedTip);
    m_chkRepeat->setToolTip(TypedTip);

    m_cmdSend = make<QPushButton>(this, "cmdSend", {8, 104, 84, 26}, QStringLiteral("Send"));
    m_cmdCls = make<QPushButton>(this, "cmdCls", {100, 104, 84, 26}, QStringLiteral("Cls"));
    m_cmdQuit = make<QPushButton>(this, "cmdQuit", {497, 104, 84, 26}, QStringLiteral("Quit"));

    m_tmrRepeater = new QTimer(this);
    m_tmrRepeater->setObjectName(QStringLiteral("tmrRepeater"));
    m_tmrRepeater->setInterval(RepeatMs);

    connect(m_cmdSend, &QPushButton::clicked, this, &RawConsolePage::Send);
    connect(m_cmdQuit, &QPushButton::clicked, this, &RawConsolePage::quitRequested);
    connect(m_cmdCls, &QPushButton::clicked, this, [this] {
        if (m_rx)
            m_rx->clearConsole();
    });
    // A tick runs all of Send: the line is read afresh and goes into the history again.
    connect(m_tmrRepeater, &QTimer::timeout, this, &RawConsolePage::Send);
    connect(m_optHex, &QRadioButton::clicked, this, [this] { chooseBase(RawConsole::Base::Hex); });
    connect(m_optDec, &QRadioButton::clicked, this, [this] { chooseBase(RawConsole::Base::Dec); });
    connect(m_optAscii, &QRadioButton::clicked, this, [this] { chooseBase(RawConsole::Base::Ascii); });
    connect(m_chkAutoSend, &QCheckBox::toggled, this, &RawConsolePage::setAutoSend);
    connect(m_chkRepeat, &QCheckBox::toggled, this, &RawConsolePage::setRepeat);
    // textEdited is not emitted for setText or clear, so the page's own changes to the line are
    // not taken for typing.
    connect(m_txtRawBytes, &QLineEdit::textEdited, this, &RawConsolePage::onSendLineEdited);
    m_txtRawBytes->installEventFilter(this);
    m_lblRec->installEventFilter(this);
}

void RawConsolePage::showReceived(const QString &text)
{
    if (!m_rx)
        return;
    switch (m_console.base()) {
    case RawConsole::Base::Hex:
        m_rx->ConsoleAppendHex(text);
        break;
    case RawConsole::Base::Dec:
        m_rx->ConsoleAppendDec(text);
        break;
    case RawConsole::Base::Ascii:
        m_rx->ConsoleAppend(text);
        break;
    }
}

void RawConsolePage::Send()
{
    if (!m_linkOpen())
        return;
    QString line = m_txtRawBytes->text();
    // RawConsole::Send commits the line as typed, then rewrites it: in Hex "41,42" enters the
    // history with its comma, comes back as "41 42" and gives the bytes 0x41 and 0x42.
    const RawConsole::Encoded encoded = m_console.Send(line);
    showLastCommand(m_console.history().HistoryFirst());
    m_txtRawBytes->setText(line);
    // There are no bytes after a refusal or when every number is out of range, such as "300" in
    // Dec. An empty line in Hex or Dec still gives one byte, 0.
    if (!encoded.bytes.isEmpty())
        emit sendBytes(encoded.bytes);
    // start() on a running timer begins the interval again, so the next tick comes RepeatMs after
    // the latest send.
    if (m_console.repeating())
        m_tmrRepeater->start();
    else
        m_tmrRepeater->stop();
    m_txtRawBytes->selectAll();
    m_cmdSend->setDefault(true);
    if (!encoded.refused.isNull()) {
        // The repeat timer is stopped first: the message box waits for the
        // operator in a loop of its own.
        emit beepRequested();
        tell(RawConsole::RefusalMessage(encoded.refused, m_console.base()));
    }
}

void RawConsolePage::focusSendLine()
{
    if (m_txtRawBytes->isVisible())
        m_txtRawBytes->setFocus();
    m_txtRawBytes->selectAll();
    m_cmdSend->setDefault(true);
    showLastCommand(m_console.history().HistoryFirst());
}

// A running repetition goes on in the new base at its next tick: "at" sent in Ascii is refused in
// Hex, since t is no hexadecimal digit, and that stops the timer.
void RawConsolePage::chooseBase(RawConsole::Base base)
{
    m_console.setBase(base);
    focusSendLine();
}

// Disables Hex and Dec but keeps the current base, so received text stays in its form.
void RawConsolePage::setAutoSend(bool on)
{
    m_console.setAutoSend(on);
    m_optHex->setEnabled(m_console.numericBasesEnabled());
    m_optDec->setEnabled(m_console.numericBasesEnabled());
    if (on) {
        m_txtRawBytes->clear();
        m_txtRawBytes->hide();
        m_lblRawBytes->setText(QStringLiteral("auto sending typed characters..."));
        m_lblRawBytes->resize(360, m_lblRawBytes->height());
    } else {
        m_lblRawBytes->setText(QStringLiteral("Send"));
        m_lblRawBytes->resize(50, m_lblRawBytes->height());
        m_txtRawBytes->show();
        m_txtRawBytes->setFocus();
    }
    // Comes last, so that a receiver moving the focus is not overruled by the setFocus above.
    emit autoSendChanged(on);
}

void RawConsolePage::setRepeat(bool on)
{
    m_console.setRepeat(on);
    if (!m_console.repeating())
        m_tmrRepeater->stop();
}

void RawConsolePage::onSendLineEdited(const QString &text)
{
    if (!m_console.autoSend() || text.isEmpty())
        return;
    // Cleared before the link is tried: if it does not open, the characters are dropped.
    m_txtRawBytes->clear();
    if (m_linkOpen())
        emit sendBytes(text.toLatin1());
}

void RawConsolePage::browse(bool older)
{
    SendHistory &h = m_console.history();
    // Must come before the cursor moves, since HistoryEdit keeps the text only on entry 1. After
    // sending "at" and typing "ati", Up stores "ati" and Escape brings it back.
    h.HistoryEdit(m_txtRawBytes->text());
    showLastCommand(older ? h.HistoryOlder() : h.HistoryNewer());
    m_txtRawBytes->setText(m_lblRec->text());
}

void RawConsolePage::showLastCommand(const QString &text)
{
    m_lblRec->setText(text);
}

bool RawConsolePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lblRec && event->type() == QEvent::MouseButtonRelease) {
        m_txtRawBytes->setText(m_lblRec->text());
        return true;
    }
    if (watched != m_txtRawBytes)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed the caret.
        QTimer::singleShot(0, m_txtRawBytes, [this] { m_txtRawBytes->selectAll(); });
        m_cmdSend->setDefault(true);
        // The label shows the newest command again, but the browsing cursor stays where it was.
        showLastCommand(m_console.history().HistoryFirst());
    } else if (event->type() == QEvent::KeyPress) {
        // Handled keys return true, so the line edit does not act on them a second time.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Send();
            return true;
        case Qt::Key_Escape:
            m_txtRawBytes->setText(m_console.history().editLine());
            return true;
        case Qt::Key_Up:
            browse(true);
            return true;
        case Qt::Key_Down:
            browse(false);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RawConsolePage::setDialogs(OperatorDialogs &dialogs, std::function<QString()> title)
{
    m_messages = {&dialogs, std::move(title)};
}

void RawConsolePage::tell(const QString &text)
{
    m_messages.tell(window(), text);
}

} // namespace orvel
