#pragma once
// A plain window that connects to the modem unit at start-up and shows the
// state of the link and the raw screen stream as it arrives.

#include "LinkChannel.h"
#include "ModemDetector.h"

#include <QMainWindow>

class QLabel;
class QPlainTextEdit;

namespace orvel {

class Settings;

class LinkMonitorWindow : public QMainWindow, public LinkHost
{
    Q_OBJECT

public:
    explicit LinkMonitorWindow(Settings &settings, QWidget *parent = nullptr);
    ~LinkMonitorWindow() override;

    TerminalState terminalState() const override { return m_state; }
    void setDataSeen() override {}
    void InboundDispatch() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FirstConnect();

    Settings &m_settings;
    LinkChannel m_link;
    ModemDetector m_detector;
    TerminalState m_state = TerminalState::Connecting;
    QLabel *m_status;
    QPlainTextEdit *m_stream;
};

} // namespace orvel
