#pragma once
// The simulated modem unit as tests and the demo use it: one unit behind a
// pseudo-terminal and/or a loopback TCP server, and, when asked for, the
// front end with its four units on the pseudo-terminal (instead of the one
// unit) and/or on a TCP port of its own.

#include "modemsim/FrontTcpEndpoint.h"
#include "modemsim/PtyEndpoint.h"
#include "modemsim/SimFrontEnd.h"
#include "modemsim/SimOptions.h"
#include "modemsim/SimUnit.h"
#include "modemsim/TcpEndpoint.h"

#include <QObject>

#include <memory>

namespace orvel::modemsim {

class ModemSim : public QObject
{
    Q_OBJECT

public:
    explicit ModemSim(const SimOptions &options, QObject *parent = nullptr);
    ~ModemSim() override;

    // Serial access: to the unit, or with SimOptions::frontOnPty to the front
    // end. Returns false with errorString().
    bool openPty(const QString &linkPath = {});
    // An adapter pulled out and plugged back in: the pseudo-terminal hangs up
    // (pullPty), and a new one comes at the same link path (plugPty), with
    // the same unit behind it, which went on where it was meanwhile (its
    // screen session included).
    void pullPty();
    bool plugPty(const QString &linkPath);
    // LAN access on 127.0.0.1 (port 0: any free port).
    bool listenTcp(quint16 port = 0);
    // LAN access to the front end on 127.0.0.1 (port 0: any free port).
    bool listenFrontTcp(quint16 port = 0);

    PtyEndpoint *pty() const { return m_pty.get(); }
    TcpEndpoint *tcp() const { return m_tcp.get(); }
    FrontTcpEndpoint *frontTcp() const { return m_frontTcp.get(); }
    // The unit behind the pseudo-terminal (nullptr when the front end is there).
    SimUnit *serialUnit() const { return m_serialUnit.get(); }
    // The front end on the pseudo-terminal (nullptr without frontOnPty).
    SimFrontEnd *ptyFront() const { return m_ptyFront.get(); }
    // The four units behind the front ends, made with the first front end.
    FrontUnits *frontUnits() const { return m_frontUnits.get(); }
    // Unit n (0..3) behind the front ends; nullptr when it is not there or
    // before a front end was made.
    SimUnit *unit(int n) const { return m_frontUnits ? m_frontUnits->unit(n) : nullptr; }
    QString errorString() const { return m_error; }

private:
    FrontUnits &ensureFrontUnits();
    // Joins the pseudo-terminal to the unit, or to the front end.
    void attachPty();

    SimOptions m_options;
    std::unique_ptr<SimUnit> m_serialUnit;
    // Declared before the front ends, so that they are gone before it.
    std::unique_ptr<FrontUnits> m_frontUnits;
    std::unique_ptr<SimFrontEnd> m_ptyFront;
    std::unique_ptr<PtyEndpoint> m_pty;
    std::unique_ptr<TcpEndpoint> m_tcp;
    std::unique_ptr<FrontTcpEndpoint> m_frontTcp;
    QString m_error;
};

} // namespace orvel::modemsim
