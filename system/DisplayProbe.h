#pragma once

#include <string>

namespace velmora::sys {

// Whether the display lets OpenGL draw straight to the screen. Without it (a
// virtual display, a remote session) OpenGL is drawn in software and read
// back, so plain images cost less. Asked before the toolkit opens the display;
// true where the answer is unknown (the toolkit reports a missing display itself).
bool displayRendersDirectly();

// Whether the client will draw on an X display (XWayland included) that
// renders nothing directly.
bool xDisplayWithoutDirectRendering();

// The X display (":1") that the Wayland compositor of $WAYLAND_DISPLAY offers
// its clients, or empty: the X socket it listens on itself (Xwayland started
// on demand) or through its Xwayland, found from the compositor's side of the
// Wayland socket, for a session that did not hand DISPLAY on.
std::string waylandCompositorXDisplay();

// Whether the client's X display has a compositing manager, which draws
// per-pixel transparency; asked once the display is known.
bool xDisplayComposites();

}  // namespace velmora::sys
