#pragma once
// The simulated unit's screen session: SimUnit hands it the terminal's keys
// while the session runs and sends what it puts out. It walks the screen tree
// (SimScreens) on the keys, keeps each screen's state (choice selection, field
// contents, table line), paints the current screen as HML packets and VT text,
// and streams the status (SimStatus) with the time every interval.

#include "modemsim/SimKeyReader.h"
#include "modemsim/SimOptions.h"
#include "modemsim/SimScreens.h"
#include "modemsim/SimStatus.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace orvel::modemsim {

class SimSession : public QObject
{
    Q_OBJECT

public:
    explicit SimSession(const SimOptions &options, SimScreens screens = SimScreens::standard(),
                        QObject *parent = nullptr);

    // Opens the start screens and sends the full screen; the time ticks from now.
    void start();
    // Stops the time and any screen still to follow.
    void stop();
    void receive(QByteArrayView keys);
    // One time interval (the timer calls it).
    void tick();

    const SimScreen &current() const;
    SimScreens &screens() { return m_screens; }

    // The status packets and the whole current screen, as on a redraw request.
    void sendFullScreen();
    // A print job with these lines.
    void sendPrintJob(const QList<QByteArray> &lines);

    // The PIN entry of a unit with a PIN (SimOptions::pinCode): how many
    // characters were keyed into (or erased from) its field, how many wrong
    // PINs were tried, and whether the right one was.
    static constexpr int PinAttempts = 3;
    int pinKeys() const { return m_pinKeys; }
    int pinFailures() const { return m_pinFailures; }
    bool pinAccepted() const { return m_pinAccepted; }

signals:
    void output(const QByteArray &bytes);

private:
    // What the operator changed on a screen; kept while the session lives.
    struct ScreenState
    {
        qint32 chosenId = 0;   // choices: the item taken
        qint32 selectedId = 0; // choices and menus: the highlighted item
        QByteArray field;
        int line = 0;     // tables: index of the current line; text in pages: the page shown
        int halfStep = 0; // text in pages: a cursor press (+1 down, -1 up) that has not turned a page yet
    };

    void handle(const SimKeyReader::Event &event);
    void handleChar(char c);
    void handleMenuDigit(char c);
    void act(SimAction action, const QByteArray &target);
    void open(const QByteArray &name);
    void back();
    void confirm();
    void moveSelection(int step);
    void turnPage(int step);
    void typeIntoField(char c);
    void sendScreen(const QByteArray &prefix = {});

    QByteArray paint() const;
    QByteArray paintMenu(const SimScreen &s) const;
    QByteArray paintChoice(const SimScreen &s) const;
    QByteArray paintText(const SimScreen &s) const;
    QByteArray paintField(const SimScreen &s) const;
    QByteArray paintTable(const SimScreen &s) const;
    static QByteArray fieldLine(const QByteArray &text, int clearWidth);
    // The field's text as a screen shows it (stars on a masked one).
    static QByteArray shownField(const SimScreen &s, const QByteArray &field);
    bool pinDue() const { return !m_options.pinCode.isEmpty() && !m_pinAccepted; }
    // OK on the PIN entry: the right PIN opens the idle screen; a wrong one
    // costs an attempt, and with none left the entry stays blocked.
    void tryPin(const QByteArray &pin);
    // The rows a text screen shows now: those of its current page.
    QList<QByteArray> shownRows(const SimScreen &s) const;
    static ScreenState initialState(const SimScreen &s);
    ScreenState &state();
    ScreenState stateOf(const SimScreen &s) const { return m_states.value(s.name, initialState(s)); }

    SimOptions m_options;
    SimScreens m_screens;
    SimStatus m_status;
    SimKeyReader m_keys;
    QList<QByteArray> m_path; // open screens, the current one last
    QHash<QByteArray, ScreenState> m_states;
    QByteArray m_digits; // menu id typed so far
    QTimer m_ticker;
    QTimer m_afterMessage; // shows the current screen again once a pop-up has been read
    int m_pinKeys = 0;
    int m_pinFailures = 0;
    bool m_pinAccepted = false;
};

} // namespace orvel::modemsim
