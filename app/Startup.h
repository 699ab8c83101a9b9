#pragma once

namespace velmora {

// Settings every run needs before the application object exists. False when
// there is no display to draw on (explainMissingDisplay says why).
bool prepareEnvironment();

// What the windows need of the application before they exist: the system's
// language for its own dialogs and the face the forms were designed in.
void prepareApplication();

}  // namespace velmora
