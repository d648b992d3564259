#pragma once
// The raw console page of the terminal window's auxiliary panel (AT mode):
// the send line with its history, the base, "auto send" and "repeat". It puts
// what is to go to the modem unit out through sendBytes and shows what
// arrives in the console box it is given, in the chosen base.

#include "testif/RawConsole.h"
#include "ui/OperatorDialogs.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace orvel {

class ConsoleBox;

class RawConsolePage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RepeatMs = 500;

    // console: the shared console box, placed by the window.
    explicit RawConsolePage(ConsoleBox *console, QWidget *parent = nullptr);

    // Opens the link before every send; a false result cancels the send
    // (the default opens nothing and says yes).
    void setLinkOpen(std::function<bool()> linkOpen) { m_linkOpen = std::move(linkOpen); }
    // How the operator is told (a message box with OK, left to the operator
    // while the program goes on) and under which title; the dialogs must
    // outlive this.
    void setDialogs(OperatorDialogs &dialogs, std::function<QString()> title);

    // Arriving data in AT mode, shown in the chosen base.
    void showReceived(const QString &text);

    // "Send" (also Enter in the send line and each repeat tick).
    void Send();
    // Focuses the send line (entering AT mode).
    void focusSendLine();

    RawConsole::Base base() const { return m_console.base(); }
    bool autoSend() const { return m_console.autoSend(); }
    const RawConsole &console() const { return m_console; }
    // The 500 ms repeat timer; every mode change of the window stops it.
    QTimer *tmrRepeater() const { return m_tmrRepeater; }

signals:
    void sendBytes(const QByteArray &bytes);
    // "Quit": the window leaves AT mode.
    void quitRequested();
    // "auto send" changed: when on, the window gives the focus to its key
    // capture and sends typed keys as they come.
    void autoSendChanged(bool on);
    // A Hex or Dec line that is not numbers was refused: the system beep
    // (and a message box for the operator).
    void beepRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseBase(RawConsole::Base base);
    void setAutoSend(bool on);
    void setRepeat(bool on);
    void onSendLineEdited(const QString &text);
    void browse(bool older);
    void showLastCommand(const QString &text);
    void tell(const QString &text);

    RawConsole m_console;
    ConsoleBox *m_rx;
    std::function<bool()> m_linkOpen = [] { return true; };
    OperatorMessages m_messages;

    QLabel *m_lblSendRaw;
    QGroupBox *m_frmTx;
    QLabel *m_lblRec;
    QLabel *m_lblRawBytes;
    QLineEdit *m_txtRawBytes;
    QGroupBox *m_frmBase;
    QRadioButton *m_optHex;
    QRadioButton *m_optDec;
    QRadioButton *m_optAscii;
    QPushButton *m_cmdQuit;
    QPushButton *m_cmdCls;
    QPushButton *m_cmdSend;
    QCheckBox *m_chkAutoSend;
    QCheckBox *m_chkRepeat;
    QTimer *m_tmrRepeater;
};

} // namespace orvel
