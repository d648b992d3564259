#pragma once
// What the link channel needs from the window that owns it: the window's state,
// its watchdog activity flag, and the routing of arriving data.

#include "link/TerminalState.h"

namespace orvel {

class LinkHost
{
public:
    virtual ~LinkHost() = default;
    virtual TerminalState terminalState() const = 0;
    // Inbound activity for the session watchdog.
    virtual void setDataSeen() = 0;
    // Called after new data was appended to the receive buffer, in the states
    // for which DispatchesInbound() holds.
    virtual void InboundDispatch() = 0;
};

} // namespace orvel
