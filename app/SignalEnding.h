#pragma once

#include <functional>

namespace velmora {

// Turns the system's requests to end (SIGTERM at logout or shutdown, SIGINT,
// SIGHUP) into a call of `end` on the event loop, so the program leaves
// through its own orderly teardown instead of dying with unwritten cookies.
// Safe to call again: the web engine resets signal handlers when it starts,
// so this is called once more after the windows exist.
void endOnSystemSignals(std::function<void()> end);

}  // namespace velmora
