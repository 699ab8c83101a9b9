#pragma once

#include <functional>

namespace velmora {

// Turns the system's requests to end (SIGTERM at logout or shutdown, SIGINT,
// SIGHUP) into a call of `end` on the event loop, so the program leaves
// through its own orderly teardown instead of dying with unwritten cookies.
// Safe to call again, and called once more after the windows exist: the web
// engine may set the signals back to their defaults as it starts.
void endOnSystemSignals(std::function<void()> end);

}  // namespace velmora
