#pragma once
// The connection settings page of the terminal window: the serial port
// ("Com settings": port, data bits, stop bits, speed, and the device) and the
// LAN access ("Telnet settings": the server, its port and the login's user
// name). Spinner changes act on the link's serial port at once; "Save
// Settings" stores them.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace orvel {

class LinkChannel;
class Settings;
class UpDown;

class ConnectionPanel : public QWidget
{
    Q_OBJECT

public:
    ConnectionPanel(LinkChannel &link, Settings &settings, QWidget *parent = nullptr);

    // Fills the serial page from the port.
    void PortPanelRefresh();
    // Fills the LAN page from the settings and selects the page that the
    // link mode uses.
    void fillFromSettings();
    void selectTab(int index); // 0 "Com settings", 1 "Telnet settings"

    // The controls, by the names the rest of the program knows them.

signals:
    // The serial page was saved; the window leaves the panel.
    void serialSaved();
    // The LAN page was saved; the window syncs its Telnet menu and leaves the panel.
    void lanSaved();
    // "Employ ERB access mode" was clicked; the setting is already stored.
    void erbAccessChanged(bool on);

private:
    void onPortChanged(int value);
    void onSpeedChanged(int value);
    void onDataChanged(int value);
    void onStopChanged(int value);
    void saveSerial();
    void saveLan();
    void fillDevices();
    // The port box shows the port of the mode the ERB check box chooses; the
    // other mode's port is kept aside until the box shows it again.
    void showPortOfMode(bool erb);
    void updateLanSave();

    LinkChannel &m_link;
    Settings &m_settings;
    QTabBar *m_tabs;
    QWidget *m_serialFrame;
    QWidget *m_lanFrame;
    QLineEdit *m_txtPort;
    QLineEdit *m_txtData;
    QLineEdit *m_txtStop;
    QLineEdit *m_txtSpeed;
    UpDown *m_port;
    UpDown *m_data;
    UpDown *m_stop;
    UpDown *m_speed;
    QComboBox *m_device;
    QPushButton *m_saveSerial;
    QCheckBox *m_chkLan;
    QCheckBox *m_chkErb;
    QLineEdit *m_txtLanIP;
    QLineEdit *m_txtLanPort;
    QLineEdit *m_txtUser;
    QPushButton *m_saveLan;
    QString m_lanPortText;
    QString m_erbPortText;
    bool m_portShowsErb = false;
};

} // namespace orvel
