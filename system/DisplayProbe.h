#pragma once

namespace velmora::sys {

// Whether the display lets OpenGL draw straight to the screen. Without it (a
// virtual display, a remote session) OpenGL is drawn in software and read
// back, so plain images cost less. Asked before the toolkit opens the display;
// true where the answer is unknown (the toolkit reports a missing display itself).
bool displayRendersDirectly();

// Whether the client will draw on an X display (XWayland included) that
// renders nothing directly.
bool xDisplayWithoutDirectRendering();

}  // namespace velmora::sys
