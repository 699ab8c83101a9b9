#pragma once

class QWidget;

namespace velmora {

// A tiling window manager (sway) tiles every resizable window unless its kind
// says it floats. Each time the window is shown this lists the dialog kind
// after the kinds the toolkit gave it: window managers take the first kind
// they know (a normal window, with its taskbar entry and minimising), while
// one that looks for any floating kind lets the window keep its own place and
// size. X11 only; elsewhere nothing changes.
void floatUnderTilingWindowManagers(QWidget* window);

}  // namespace velmora
