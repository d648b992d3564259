#pragma once
// The test interface page of the terminal window's auxiliary panel: single
// DSP and CPU commands from the command line (which also takes a dropped
// command file), the channel test settings with "Execute"/"Stop", and the DSP
// trace buttons. Everything for the modem unit goes out through sendBytes;
// the unit's answers appear in the console box the window shows beside it.

#include "testif/ChannelTest.h"
#include "testif/CommandFile.h"
#include "ui/OperatorDialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvel {

class TestPage : public QWidget
{
    Q_OBJECT

public:
    explicit TestPage(QWidget *parent = nullptr);
    ~TestPage() override;

    // Opens the link before a command; a false result cancels it.
    void setLinkOpen(std::function<bool()> linkOpen) { m_linkOpen = std::move(linkOpen); }
    // How the operator is told (a message box with OK, left to the operator
    // while the program goes on) and under which title; the dialogs must
    // outlive this.
    void setDialogs(OperatorDialogs &dialogs, std::function<QString()> title);

    // Entering the test interface: cancel and the test mode command; the
    // focus goes to the command line.
    void TestEnter();
    // Leaving it (toggled off, or for the connection settings or AT mode).
    void TestLeave();
    void EnableRxTx();
    // The "Aero specific" controls are enabled on every entry.
    void EnableAeroControls();
    // The channel test command for the current settings; on a refusal the
    // field is reset, the operator told, and the result is empty.
    QByteArray BuildChannelCommand();

    ChannelTest::Settings settings() const;
    bool commandFileRunning() const { return m_commandFile.isRunning(); }
    // Starts sending a command file as a drop of exactly that one file does
    // (a file still being sent stops first).
    void sendCommandFile(const QString &path);
    // Stops the command file being sent: nothing more of it goes out.
    void stopCommandFile();

signals:
    void sendBytes(const QByteArray &bytes);
    // "Quit": the window leaves the test interface.
    void quitRequested();
    // The system beep.
    void beepRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendLine(bool dsp);
    void execute();
    // The command, or empty after telling the operator why it was refused.
    QByteArray accept(const ChannelTest::Built &built);
    void pressDspShort(QPushButton *button);
    QCoro::Task<> runCommandFile();
    bool dropFiles(const QList<QUrl> &urls);
    void tell(const QString &text);

    ChannelTest m_channelTest;
    CommandFile m_commandFile;
    std::function<bool()> m_linkOpen = [] { return true; };
    OperatorMessages m_messages;

    QLabel *m_lblTx;
    QLineEdit *m_txtRaw;
    QPushButton *m_cmdCPU;
    QPushButton *m_cmdDSP;
    QGroupBox *m_frmType;
    std::array<QRadioButton *, 5> m_optType{};
    QGroupBox *m_frmChannels;
    QLineEdit *m_txtChTx;
    QLineEdit *m_txtChRx;
    QGroupBox *m_frmRxTx;
    QRadioButton *m_optRxTx;
    QRadioButton *m_optRxOnly;
    QGroupBox *m_frmModulation;
    std::array<QRadioButton *, 4> m_optModulation{};
    QGroupBox *m_frmRfb;
    QLineEdit *m_txtRfb;
    QGroupBox *m_frmAero;
    QCheckBox *m_chkInterleave;
    QLabel *m_lblGain;
    QLineEdit *m_txtGain;
    QGroupBox *m_frmTrace;
    std::array<QPushButton *, 2> m_cmdDSPShort{};
    QPushButton *m_cmdExecute;
    QPushButton *m_cmdQuit;
    QPointer<JobControl> m_commandFileJob; // while a command file is sent
};

} // namespace orvel
