#pragma once

class QWidget;

namespace velmora {

// Picks the window system before the toolkits open it: X11 everywhere, through
// XWayland on a Wayland session, including one that offers XWayland without
// handing DISPLAY on. False when there is no X display to draw on.
bool chooseWindowSystem();

// For a session without an X display: says why the client cannot start, in a
// window of the Wayland session where the toolkit can open one, and on
// stderr. Returns the program's exit code.
int explainMissingDisplay(char* program);

// A tiling window manager (sway) tiles every resizable window unless its kind
// says it floats: each time the window is shown, the dialog kind is listed
// after its own (see sys::listFloatingKindLast). X11 only.
void floatUnderTilingWindowManagers(QWidget* window);

}  // namespace velmora
