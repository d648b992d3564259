#pragma once
// Waiting without blocking: every wait runs a nested event loop, so that
// receive events, timers and user input are handled while it lasts.

namespace orvel {

// Returns after the given time, having pumped the event loop meanwhile.
void WaitSeconds(double seconds);

} // namespace orvel
