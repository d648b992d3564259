#pragma once
// What the link channel asks of its owner about arriving data: whether serial
// data is to be read at all, where inbound activity is reported, and whether
// new data is routed at once or left in the receive buffer for a poller. The
// terminal session is the owner; without one the link keeps everything in
// the buffer.

namespace orvel {

class LinkHost
{
public:
    virtual ~LinkHost() = default;
    // False while the program shuts down: serial data is then left unread.
    virtual bool readsSerialData() const = 0;
    // Inbound activity for the session watchdog.
    virtual void setDataSeen() = 0;
    // True when arriving data goes to InboundDispatch instead of waiting in
    // the receive buffer.
    virtual bool routesInbound() const = 0;
    // Called after new data was appended to the receive buffer, while
    // routesInbound() holds.
    virtual void InboundDispatch() = 0;
};

} // namespace orvel
