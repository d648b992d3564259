/*
 * Builds the two-page connection form with hand-placed geometry and moves values between its
 * controls, the link and the settings. On the serial page an arrow click updates the box and the
 * link at once, PortPanelRefresh reads the link back into the controls, and saveSerial stores the
 * result. The LAN page is filled by fillFromSettings and written by saveLan, except for the ERB
 * check box, which stores its setting on the click. One port box serves both LAN modes, so
 * m_portShowsErb must tell which of the two kept texts the box stands for.
 */
#include "link/ui/ConnectionPanel.h"

#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "link/LinkChannel.h"
#include "link/SerialPorts.h"
#include "link/ui/UpDown.h"
#include "settings/Settings.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

namespace orvel {

namespace {

// Tops and heights go through the X conversion as well, so one scale holds for both directions.
int px(const QWidget *w, int twips)
{
    return TwipsToPixelsX(w, twips);
}

QGroupBox *frameAt(QWidget *parent, const QString &caption, int left, int top, int width, int height)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setGeometry(px(parent, left), px(parent, top), px(parent, width), px(parent, height));
    return frame;
}

// A spinner: a read-only (or editable) text box with the arrows beside it.
QLineEdit *spinnerIn(QGroupBox *frame, UpDown *updown, bool readOnly, const QString &boxTip,
                     const QString &spinTip)
{
    auto *box = new QLineEdit(frame);
    box->setReadOnly(readOnly);
    box->setToolTip(boxTip);
    box->setGeometry(px(frame, 90), px(frame, 300), px(frame, 1050), px(frame, 330));
    // The spinner was made without a parent; this puts it inside the frame and makes the frame its
    // owner.
    updown->setParent(frame);
    updown->setGeometry(px(frame, 1160), px(frame, 290), px(frame, 260), px(frame, 350));
    updown->setToolTip(spinTip);
    return box;
}

} // namespace

ConnectionPanel::ConnectionPanel(LinkChannel &link, Settings &settings, QWidget *parent)
    : QWidget(parent), m_link(link), m_settings(settings)
{
    resize(px(this, 8650), px(this, 2500));
    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral("Com settings"));
    m_tabs->addTab(QStringLiteral("Telnet settings"));
    m_tabs->setGeometry(px(this, 0), px(this, 0), px(this, 8650), px(this, 360));
    m_tabs->setExpanding(false);

    // "Com settings"
    m_serialFrame = new QWidget(this);
    m_serialFrame->setGeometry(px(this, 0), px(this, 380), px(this, 8650), px(this, 2100));
    // Port and data spinners count the real values; stop and speed count places in a list, which
    // StopBitsAt and SpeedAt turn into what the box shows.
    m_port = new UpDown(1, 16);
    m_data = new UpDown(4, 8);
    m_stop = new UpDown(0, 2);
    m_speed = new UpDown(0, 12);
    m_txtPort = spinnerIn(frameAt(m_serialFrame, QStringLiteral("Port"), 90, 0, 1550, 800), m_port, true,
                          QStringLiteral("Which serial port is the modem connected to?"),
                          QStringLiteral("Changes the serial port used to communicate with the modem unit"));
    m_txtData = spinnerIn(frameAt(m_serialFrame, QStringLiteral("Data"), 1740, 0, 1550, 800), m_data, true,
                          QStringLiteral("Data bits used against Modem unit"),
                          QStringLiteral("Changes the data bits used against the modem unit"));
    m_txtStop = spinnerIn(frameAt(m_serialFrame, QStringLiteral("Stop"), 3390, 0, 1550, 800), m_stop, false,
                          QStringLiteral("Stop bits per byte towards modem unit"), QString());
    m_txtSpeed = spinnerIn(frameAt(m_serialFrame, QStringLiteral("Speed bps"), 5040, 0, 1550, 800), m_speed,
                           true, QStringLiteral("Line speed for communication with the modem"),
                           QStringLiteral("Changes line speed used with modem unit"));

    QGroupBox *deviceFrame = frameAt(m_serialFrame, QStringLiteral("Device"), 90, 900, 6500, 800);
    m_device = new QComboBox(deviceFrame);
    m_device->setEditable(true);
    // A typed path stays in the edit line without becoming an entry of the list.
    m_device->setInsertPolicy(QComboBox::NoInsert);
    m_device->lineEdit()->setPlaceholderText(QStringLiteral("by port number"));
    m_device->setToolTip(QStringLiteral("The serial device to use; empty: the device of the port number. "
                                        "Type a path for devices the list does not show."));
    m_device->setGeometry(px(this, 90), px(this, 300), px(this, 6300), px(this, 360));

    m_saveSerial = new QPushButton(QStringLiteral("Save Settings"), m_serialFrame);
    m_saveSerial->setToolTip(QStringLiteral("Settings are saved per port"));
    m_saveSerial->setGeometry(px(this, 6800), px(this, 1280), px(this, 1700), px(this, 420));

    connect(m_port, &UpDown::changed, this, &ConnectionPanel::onPortChanged);
    connect(m_speed, &UpDown::changed, this, &ConnectionPanel::onSpeedChanged);
    connect(m_data, &UpDown::changed, this, &ConnectionPanel::onDataChanged);
    connect(m_stop, &UpDown::changed, this, &ConnectionPanel::onStopChanged);
    connect(m_saveSerial, &QPushButton::clicked, this, &ConnectionPanel::saveSerial);

    // "Telnet settings"
    m_lanFrame = new QWidget(this);
    m_lanFrame->setGeometry(m_serialFrame->geometry());
    m_chkLan = new QCheckBox(QStringLiteral("Enable access via LAN"), m_lanFrame);
    m_chkLan->setGeometry(px(this, 90), px(this, 60), px(this, 3500), px(this, 330));
    m_chkErb = new QCheckBox(QStringLiteral("Employ ERB access mode"), m_lanFrame);
    m_chkErb->setGeometry(px(this, 90), px(this, 460), px(this, 3500), px(this, 330));
    QGroupBox *server = frameAt(m_lanFrame, QStringLiteral("Server"), 3900, 0, 2700, 800);
    m_txtLanIP = new QLineEdit(QStringLiteral("192.168.1.1"), server);
    m_txtLanIP->setGeometry(px(this, 90), px(this, 300), px(this, 2500), px(this, 360));
    // The port and user the connection uses, so that neither has to be
    // edited in the settings file by hand.
    QGroupBox *portFrame = frameAt(m_lanFrame, QStringLiteral("Port"), 3900, 900, 1200, 800);
    m_txtLanPort = new QLineEdit(portFrame);
    // updateLanSave relies on this validator: without one, hasAcceptableInput would accept
    // whatever text the box holds.
    m_txtLanPort->setValidator(new QIntValidator(1, 65535, m_txtLanPort));
    m_txtLanPort->setGeometry(px(this, 90), px(this, 300), px(this, 1000), px(this, 360));
    m_txtLanPort->setToolTip(
        QStringLiteral("The server's TCP port; in ERB access mode the front end's port"));
    QGroupBox *userFrame = frameAt(m_lanFrame, QStringLiteral("User"), 5200, 900, 1500, 800);
    m_txtUser = new QLineEdit(userFrame);
    m_txtUser->setGeometry(px(this, 90), px(this, 300), px(this, 1300), px(this, 360));
    m_txtUser->setToolTip(QStringLiteral("The user name the ERB login gives the front end"));
    m_saveLan = new QPushButton(QStringLiteral("Save Settings"), m_lanFrame);
    m_saveLan->setToolTip(QStringLiteral("Settings are saved per port"));
    m_saveLan->setGeometry(m_saveSerial->geometry());
    // The first tab starts as the current one, and the handler that swaps the pages is connected
    // only further down, so the LAN page is hidden by hand.
    m_lanFrame->hide();

    // Object names, by which the controls can be found.
    m_tabs->setObjectName(QStringLiteral("tabConnect"));
    m_txtPort->setObjectName(QStringLiteral("txtPort"));
    m_txtData->setObjectName(QStringLiteral("txtData"));
    m_txtStop->setObjectName(QStringLiteral("txtStopBits"));
    m_txtSpeed->setObjectName(QStringLiteral("txtSpeed"));
    m_port->setObjectName(QStringLiteral("portSpinner"));
    m_data->setObjectName(QStringLiteral("dataSpinner"));
    m_stop->setObjectName(QStringLiteral("stopSpinner"));
    m_speed->setObjectName(QStringLiteral("speedSpinner"));
    m_device->setObjectName(QStringLiteral("deviceBox"));
    m_saveSerial->setObjectName(QStringLiteral("saveSerialButton"));
    m_chkLan->setObjectName(QStringLiteral("chkEnableLAN"));
    m_chkErb->setObjectName(QStringLiteral("chkEnableERB"));
    m_txtLanIP->setObjectName(QStringLiteral("txtLanIP"));
    m_txtLanPort->setObjectName(QStringLiteral("txtLanPort"));
    m_txtUser->setObjectName(QStringLiteral("txtUserName"));
    m_saveLan->setObjectName(QStringLiteral("Command1"));

    // The click only enables the address box; the LAN setting itself waits for saveLan. clicked is
    // not raised by setChecked, so fillFromSettings has to set the enabled state itself.
    connect(m_chkLan, &QCheckBox::clicked, this, [this](bool on) { m_txtLanIP->setEnabled(on); });
    // Because clicked ignores setChecked, filling the page neither stores the setting again nor
    // raises erbAccessChanged. The port box is swapped before the signal goes out, so a receiver
    // finds the page already in the new mode.
    connect(m_chkErb, &QCheckBox::clicked, this, [this](bool on) {
        m_settings.setErbAccess(on);
        showPortOfMode(on);
        emit erbAccessChanged(on);
    });
    connect(m_txtLanPort, &QLineEdit::textChanged, this, &ConnectionPanel::updateLanSave);
    connect(m_txtUser, &QLineEdit::textChanged, this, &ConnectionPanel::updateLanSave);
    connect(m_saveLan, &QPushButton::clicked, this, &ConnectionPanel::saveLan);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_serialFrame->setVisible(index == 0);
        m_lanFrame->setVisible(index == 1);
    });
}

// Sets the pages itself as well, because the tab bar raises currentChanged only when the index
// really changes; selecting the tab that is already current would otherwise leave the pages as
// they were.
void ConnectionPanel::selectTab(int index)
{
    m_tabs->setCurrentIndex(index);
    m_serialFrame->setVisible(index == 0);
    m_lanFrame->setVisible(index == 1);
}

// The stored device is put back as text, so a path that SerialDeviceList does not report is still
// shown.
void ConnectionPanel::fillDevices()
{
    const QString current = m_settings.portDevice();
    m_device->clear();
    // The empty first entry lets the operator go back to the device of the port number.
    m_device->addItem(QString());
    m_device->addItems(SerialDeviceList());
    m_device->setCurrentText(current);
}

// Shows what the link reports, not what the boxes held before. UpDown::setValue raises no signal,
// so nothing set here is written back to the link.
void ConnectionPanel::PortPanelRefresh()
{
    const int port = m_link.CommPort();
    m_txtPort->setText(QStringLiteral("com") + NumText(port));
    // Only the text box is greyed for a port that does not exist; the arrows stay usable, so the
    // operator can step on to another one.
    m_txtPort->setEnabled(PortExists(port));
    m_port->setValue(port);

    // For example, "9600,n,8,1" gives speed 9600, data bits "8" and stop bits "1"; field 1 is not
    // shown on this page. A text with fewer fields yields empty strings instead of a read past the
    // end of the list.
    const QStringList fields = m_link.SerialSettings().split(QLatin1Char(','));
    const auto field = [&](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    const int speed = IntValue(field(0));
    m_txtSpeed->setText(NumText(speed));
    m_speed->setValue(SpeedIndex(speed));
    m_txtData->setText(field(2));
    m_data->setValue(IntValue(field(2)));
    m_txtStop->setText(field(3));
    m_stop->setValue(StopBitsIndex(field(3)));
    fillDevices();
}

// Both port texts are loaded, though the box shows only one, so that a later click on the ERB box
// has the other mode's port at hand. m_portShowsErb must be set together with the text in the box,
// or the next swap would file that text under the wrong mode.
void ConnectionPanel::fillFromSettings()
{
    const bool lan = m_settings.lan();
    m_chkLan->setChecked(lan);
    m_txtLanIP->setEnabled(lan);
    selectTab(lan ? 1 : 0);
    const bool erb = m_settings.erbAccess();
    m_chkErb->setChecked(erb);
    m_txtLanIP->setText(m_settings.lanAddress());
    m_lanPortText = QString::number(m_settings.lanPort());
    m_erbPortText = QString::number(m_settings.erbPort());
    m_portShowsErb = erb;
    m_txtLanPort->setText(erb ? m_erbPortText : m_lanPortText);
    m_txtUser->setText(m_settings.userName());
    m_txtUser->setEnabled(erb);
    // Needed even though setText is connected to the same check: textChanged is not raised when
    // the text stays the same, while the ERB box may have changed.
    updateLanSave();
}

// Keeps the box's text under the old mode before the flag flips, then shows the new mode's text.
// With LAN "2000" and ERB "3000" kept, typing 2001 and ticking ERB leaves "2001" in m_lanPortText
// and shows "3000"; unticking brings 2001 back. The early return covers a call for the mode
// already shown.
void ConnectionPanel::showPortOfMode(bool erb)
{
    if (erb == m_portShowsErb)
        return;
    (m_portShowsErb ? m_erbPortText : m_lanPortText) = m_txtLanPort->text();
    m_portShowsErb = erb;
    m_txtLanPort->setText(erb ? m_erbPortText : m_lanPortText);
    m_txtUser->setEnabled(erb);
    updateLanSave();
}

void ConnectionPanel::updateLanSave()
{
    // A port that is none, or a login without a user name, is not saved.
    const bool portOk = m_txtLanPort->hasAcceptableInput();
    // The user name counts only in ERB mode, where the box is enabled; a name of nothing but
    // spaces is taken as empty.
    const bool userOk = !m_chkErb->isChecked() || !m_txtUser->text().trimmed().isEmpty();
    m_saveLan->setEnabled(portOk && userOk);
}

void ConnectionPanel::onPortChanged(int value)
{
    m_link.setCommPort(value); // the port is closed while the panel shows
    PortPanelRefresh();
}

// The spinner runs to 12, but speeds are taken only up to index 6. A click up from 6 arrives as 7,
// is set back to 6, and the speed of index 6 is shown and sent again.
void ConnectionPanel::onSpeedChanged(int value)
{
    if (value > 6) {
        value = 6;
        // Raises no changed(), so this does not call the slot again; without it the spinner would
        // keep counting above what the box shows.
        m_speed->setValue(6);
    }
    m_txtSpeed->setText(NumText(SpeedAt(value)));
    m_link.setSerialSettings(ReplaceSettingsField(m_link.SerialSettings(), 0, m_txtSpeed->text()));
}

// Writes field 2, the place PortPanelRefresh reads the data bits from; the fields in the replace
// calls and in the refresh must stay in step.
void ConnectionPanel::onDataChanged(int value)
{
    m_txtData->setText(QString::number(value));
    m_link.setSerialSettings(ReplaceSettingsField(m_link.SerialSettings(), 2, m_txtData->text()));
}

// The value is an index here, so the link gets the text of StopBitsAt and not the number.
void ConnectionPanel::onStopChanged(int value)
{
    m_txtStop->setText(StopBitsAt(value));
    m_link.setSerialSettings(ReplaceSettingsField(m_link.SerialSettings(), 3, m_txtStop->text()));
}

// The signal comes last, since the window leaves the panel on it and must find everything stored.
void ConnectionPanel::saveSerial()
{
    SaveSerialSettings(m_link, m_settings);
    // Text of nothing but spaces is stored as empty, which means the device of the port number.
    m_settings.setPortDevice(m_device->currentText().trimmed());
    emit serialSaved();
}

// First files the box's text under the mode it shows, then saves both ports. With kept texts
// "2001" and "3000" and stored ports 2000 and 3000, only the LAN port is written.
void ConnectionPanel::saveLan()
{
    m_settings.setLan(m_chkLan->isChecked());
    m_settings.setLanAddress(m_txtLanIP->text().trimmed());
    m_chkErb->setEnabled(true);
    const bool erb = m_chkErb->isChecked();
    m_settings.setErbAccess(erb);
    (m_portShowsErb ? m_erbPortText : m_lanPortText) = m_txtLanPort->text();
    // Each mode's port is saved to its own key; one the operator left as it
    // was (or emptied) keeps the stored value.
    const auto savePort = [](const QString &text, quint16 stored, auto write) {
        // The save button checks just the port in view, so the other mode's text can still be
        // empty or 0 here. The range is tested before the cast, which would turn 65536 into 0.
        const int port = IntValue(text);
        if (port >= 1 && port <= 65535 && port != stored)
            write(quint16(port));
    };
    savePort(m_lanPortText, m_settings.lanPort(), [this](quint16 p) { m_settings.setLanPort(p); });
    savePort(m_erbPortText, m_settings.erbPort(), [this](quint16 p) { m_settings.setErbPort(p); });
    // Without ERB mode the button allows an empty name; the stored one is then kept.
    const QString user = m_txtUser->text().trimmed();
    if (!user.isEmpty() && user != m_settings.userName())
        m_settings.setUserName(user);
    emit lanSaved();
}

} // namespace orvel
