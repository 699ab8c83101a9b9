#pragma once

namespace velmora::sys {

// Lists the dialog kind after the kinds an X window already has
// (_NET_WM_WINDOW_TYPE), once. Window managers take the first kind they know
// (a normal window keeps its taskbar entry and minimising); a tiling one that
// floats any window of a floating kind (sway) lets it keep its own place and
// size. Written on the given connection (the toolkit's xcb_connection_t), so
// that it comes before that connection maps the window.
void listFloatingKindLast(void* xcbConnection, unsigned long window);

}  // namespace velmora::sys
