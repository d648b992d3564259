#pragma once
// The screen area of the terminal window: the modem unit's display lines, the
// soft keys, the menu and choice lists, the two-line pop-up and the status
// strip. It draws what the session hands out (the screen stream's changes in
// their fixed order, the display lines that changed) and reads the session's
// screen model; it changes nothing of either.

#include "session/TermSession.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace orvel {

class JobControl;
class ScreenModel;

class Settings;

class TermScreen : public QWidget
{
    Q_OBJECT

public:
    // Client size of the window in its compact form, in twips.
    static constexpr int BaseWidthTwips = 8830;
    static constexpr int BaseHeightTwips = 3570;
    // The smallest size, as a share of the start size: the lowest zoom step.
    static constexpr qreal MinimumScale = 0.7;

    TermScreen(const Settings &settings, const TermSession &session, QWidget *parent = nullptr);

    // Drawing.
    // One change of the screen stream, drawn with the values it came with.
    void applyChange(HmlChange change, const ScreenChanges &values);
    void showRows(const QList<DisplayRow> &rows);
    void RedrawSoftKeys();
    // The unit's tone, or a page's: one short bell at a time, when the
    // settings want sound.
    void beep(qint16 tone);
    void ShowPopUp(const QString &text);
    // The pop-up without its lifetime: it stays until cleared.
    void ShowSteadyMessage(const QString &text);
    void ClearPopUp();
    // What the status strip and the display show of the unit is stale
    // (greyed, the readings' tooltip saying since when) and the soft keys
    // are off; or fresh again.
    void setStale(bool stale, const QString &tooltip = {});
    // The colour of stale text.
    static constexpr const char *StaleColor = "#a0a0a0";
    bool stale() const { return m_stale; }
    void ShowChoice();
    void HideChoice();
    // Draws the current menu in paced steps; false when it was cancelled or
    // hidden before it was shown (another screen came meanwhile). The
    // control is cancelled before the screen goes away.
    QCoro::Task<bool> ShowMenu(JobControl &control);
    void HideMenu();
    // Counts HideMenu: a menu to be shown later is not, once it changed.
    quint64 menuHides() const { return m_menuHides; }
    void SetMenuIconSpacing();
    void ReturnToDisplay();
    void RefocusInput();
    void ShowSignal(const QString &text);
    void ShowTemperature(const QByteArray &text);
    void ShowPsuTemperature(const QByteArray &text);
    void HideIndicators();
    void HideKeysAndIndicators();
    void SetFramePositions();
    bool IsWindowActive() const;

    // Status strip.
    void showTime(const QString &time, const QString &zone, const QString &longDate);
    void setSimShown(bool shown);
    void setMailShown(bool shown);
    void setPosition(const QString &text);
    void setHeading(const QString &text);
    void setGpsShown(bool shown);
    bool gpsShown() const;
    QString positionText() const;
    void setSpotInfo(const QString &text);
    void setCompression(const QString &caption, bool visible, const QString &tooltip);
    void setLinkIndicator(const QString &caption, const QString &tooltip);
    void setBrandLogo(const QString &picturePath);

signals:
    // A click on display line 0..7.
    void displayLineClicked(int line);
    // A menu came; it is drawn by ShowMenu unless hidden meanwhile (menuHides
    // has passed the given count).
    void menuDue(quint64 hides);

public:
    // The control that takes typed keys while the session shows its display.
    QWidget *keyTarget() const;
    // Where the console box goes: over the display and the soft keys.
    QRect consoleArea() const;
    void setKeyTarget(QWidget *target) { m_keyTarget = target; }
    QListWidget *menuList() const { return m_listMenu; }
    QListWidget *choiceList() const { return m_listChoice; }
    QPushButton *softKey(int index) const { return m_sk.at(size_t(index)); }
    QPushButton *escButton() const { return m_esc; }
    QFrame *keysFrame() const { return m_keys; }
    QFrame *navFrame() const { return m_nav; }

    // What the operator sees, for the window's own checks and tests.
    QString displayLine(int index) const;
    // The stretches of a display line drawn highlighted (start, length).
    QList<std::pair<int, int>> displayLineHighlights(int index) const;
    QLabel *displayLineLabel(int index) const { return m_lines.at(size_t(index)); }
    QString popUpLine(int index) const;
    bool popUpShown() const;
    bool menuShown() const;
    bool choiceShown() const;
    QString menuTitle() const;
    QString choiceTitle() const;
    QLabel *statusLabel(const char *name) const;

    QTimer *popUpTimer() const { return m_tmrMsg; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QLabel *statusLabelAt(const char *name, int leftTwips, int widthTwips, const QString &tooltip = {});
    void showTemperatureIn(QLabel *label, const QByteArray &text);
    QSize baseSize() const;
    qreal pictureScale() const;
    void showLogo();
    void placeTime();

    const Settings &m_settings;
    const TermSession &m_session;
    const ScreenModel &m_model;
    bool m_beeping = false;

    QFrame *m_display = nullptr;
    std::array<QLabel *, 8> m_lines{};
    QFrame *m_keys = nullptr;
    std::array<QPushButton *, 4> m_sk{};
    bool m_stale = false;
    quint64 m_menuHides = 0;
    // The steady message a passing pop-up returns to.
    QString m_steadyText;
    QFrame *m_nav = nullptr;
    QPushButton *m_esc = nullptr;
    QLabel *m_logo = nullptr;
    // The unit maker's picture when one was given, else the built-in logo.
    QPixmap m_brandLogo;
    QGroupBox *m_menuFrame = nullptr;
    QListWidget *m_listMenu = nullptr;
    QGroupBox *m_choiceFrame = nullptr;
    QListWidget *m_listChoice = nullptr;
    QFrame *m_msgFrame = nullptr;
    std::array<QLabel *, 2> m_lblMsg{};
    QTimer *m_tmrMsg = nullptr;
    QFrame *m_status = nullptr;
    QLabel *m_lblSim = nullptr;
    QLabel *m_lblTime = nullptr;
    QLabel *m_lblZone = nullptr;
    bool m_timeBesideZone = false;
    QLabel *m_lblTemp = nullptr;
    QLabel *m_lblTempPsu = nullptr;
    QLabel *m_lblSpot = nullptr;
    QLabel *m_lblComp = nullptr;
    QLabel *m_lblPort = nullptr;
    QLabel *m_imgMail = nullptr;
    QLabel *m_lblGps = nullptr;
    // Shown by the operator's choice; the label itself is hidden while its
    // frame is.
    bool m_gpsShown = true;
    QLabel *m_lblHeading = nullptr;
    QWidget *m_keyTarget = nullptr;
};

} // namespace orvel
