#pragma once
// The terminal session's states. The session holds exactly one at a time;
// the window and the subsystems that borrow the link read it.

namespace orvel {

enum class TerminalState
{
    None = 0, // before the session is started
    Connecting = 1,
    Offline = 2,
    PortSetup = 3,
    TestInterface = 4,
    AtMode = 5,
    Session = 8,
    DeviceManager = 9,
    Closing = 10,
    NoContact = 11,
    Upgrade = 12,
};

// States in which arriving data is routed at once instead of waiting in the
// receive buffer for a poller.
constexpr bool DispatchesInbound(TerminalState s)
{
    return s == TerminalState::TestInterface || s == TerminalState::AtMode || s == TerminalState::Session;
}

} // namespace orvel
