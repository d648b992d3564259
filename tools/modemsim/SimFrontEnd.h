#pragma once
// The front end ("ERB") that can stand before up to four modem units. A
// client on a carrier (a TCP connection or the serial line) first logs in
// with a user name and a password, then picks a unit with "modem N"; from then
// on its bytes go to that unit and the unit's bytes come back, as if the
// client were attached to the unit itself.
//
// FrontUnits holds the four units, which the front ends of every carrier
// share, and knows which front end holds each. SimFrontEnd is one carrier's
// dialogue: a state machine fed byte by byte, which sends its prompts (split
// in two writes unless told otherwise) and passes the bytes through once a
// unit is connected.

#include "modemsim/SimOptions.h"
#include "modemsim/SimUnit.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>

namespace orvel::modemsim {

class SimFrontEnd;

class FrontUnits : public QObject
{
    Q_OBJECT

public:
    // Makes the units SimOptions::frontUnits names, unit n described by
    // FrontUnitInfo(n).
    explicit FrontUnits(const SimOptions &options, QObject *parent = nullptr);
    ~FrontUnits() override;

    // Unit n (0..3); nullptr when it is not there.
    SimUnit *unit(int n) const;
    // The front end connected to unit n; nullptr when the unit is free.
    SimFrontEnd *holder(int n) const;
    // How many "killall -9 modem" the front ends were given, whether or not
    // they freed a unit.
    int killRequests() const { return m_killRequests; }

private:
    friend class SimFrontEnd;

    // False when another front end holds the unit.
    bool take(int n, SimFrontEnd *by);
    void free(int n);
    // Frees every unit that a front end other than `by` holds, and tells that
    // front end; returns how many were freed.
    int killOthers(const SimFrontEnd *by);
    // The unit dropped its connection.
    void unitHungUp(int n);

    std::array<std::unique_ptr<SimUnit>, FrontUnitCount> m_units;
    std::array<SimFrontEnd *, FrontUnitCount> m_holders{};
    int m_killRequests = 0;
};

class SimFrontEnd : public QObject
{
    Q_OBJECT

public:
    enum class Carrier
    {
        Serial, // the front end keeps the line when it loses its unit
        Tcp     // the front end closes the connection when it loses its unit
    };
    enum class State
    {
        Idle,      // no prompt shown: the next byte brings the login prompt
        User,      // at the login prompt
        Password,  // at the password prompt (nothing echoed)
        Refused,   // a refused login: input is dropped until the login prompt is back
        Prompt,    // logged in, at the command prompt
        Connected, // bytes pass through to the unit and back
    };

    // What the terminal sends on arriving at the front end and on leaving the
    // unit (then after a cancel, Ctrl-X).
    static const QByteArray TransparentMode;
    static const QByteArray LoginPrompt;
    static const QByteArray PasswordPrompt;
    static const QByteArray CommandPrompt;

    SimFrontEnd(FrontUnits &units, const SimOptions &options, Carrier carrier, QObject *parent = nullptr);
    ~SimFrontEnd() override;

    // The carrier connected: the login prompt goes out (a TCP connection; the
    // serial line waits for the client's first byte instead).
    void start();
    // Bytes from the client.
    void receive(const QByteArray &bytes);
    // The carrier went away: the unit is freed, the front end idles.
    void carrierLost();

    State state() const { return m_state; }
    // The unit the client is connected to (-1: none).
    int unitIndex() const { return m_unit; }
    // Successful logins so far.
    int logins() const { return m_logins; }

signals:
    void transmit(const QByteArray &bytes);
    // The front end ends the connection (TCP, when its unit was taken away).
    void hangUp();

private:
    friend class FrontUnits;

    void takeByte(char c);
    // Bytes while connected, up to the end of the leave sequence if it comes;
    // returns how many were taken.
    qsizetype passThrough(QByteArrayView bytes);
    void submit(const QByteArray &line);
    void runCommand(const QByteArray &line);
    void select(int n);
    void showLogin();
    void prompt(const QByteArray &text);
    void repeatPrompt();
    void out(const QByteArray &bytes);
    void sendNextPiece();
    void toUnit(const QByteArray &bytes);
    void releaseHeld();
    void leave();
    void freeUnit();
    // Called by FrontUnits once the unit was taken from this front end.
    void lostUnit(const QByteArray &why);
    void fromUnit(const QByteArray &bytes) { out(bytes); }

    QPointer<FrontUnits> m_units;
    SimOptions m_options;
    Carrier m_carrier;
    State m_state = State::Idle;
    int m_unit = -1;
    int m_logins = 0;
    QByteArray m_line;
    QByteArray m_user;
    bool m_lastCr = false;      // the byte before was CR: an LF or NUL now ends nothing
    bool m_dropLine = false;    // the line that woke the front end is not a user name
    bool m_skipLineEnd = false; // the line end after a recognised TransparentMode
    bool m_skipLf = false;      // the LF of the line that connected the unit
    // After a Ctrl-X while connected: how much of TransparentMode has come
    // (-1: not watching); those bytes are held back from the unit meanwhile.
    qsizetype m_watch = -1;
    QByteArray m_held;
    QTimer m_hold; // a held start that goes no further reaches the unit after all
    // Output waiting behind the first piece of a split prompt; each piece
    // goes out one gap after the one before.
    QByteArrayList m_pieces;
    QTimer m_gap;
    QTimer m_retry; // brings the login prompt back after a refused login
};

} // namespace orvel::modemsim
