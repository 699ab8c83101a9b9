#pragma once

namespace velmora {

// Creates the three windows in their start-up order: the launcher (visible,
// its creation handler runs now), then the cache cleaner and the game window,
// both hidden. Installs the exception reporter and the program's endings.
void createWindows();

// Orderly teardown after the event loop: pages before their shared profile,
// so the engine writes its cookies out.
void destroyWindows(bool releaseProfile = true);

// The system asked the program to end (a signal): the pages stop and the
// event loop returns, to the same teardown as the windows' own exits.
void endBySystem();

// Settings every run needs before the application object exists.
void prepareEnvironment();

}  // namespace velmora
