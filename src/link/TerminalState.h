#pragma once
// The terminal window's states, shared by the link (which routes arriving data
// by state) and the windows that lend the link.

namespace orvel {

enum class TerminalState
{
    None = 0, // before the window is loaded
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
