#pragma once

#include <future>

class QWidget;

namespace velmora {

// A window's first paint is also the first touch of every page of its new
// picture memory (a few MiB shared with the display), which the system hands
// out page by page: 15-25 ms of that paint on a virtual machine. This makes
// the memory of a top-level window, at its current size, and touches it on
// another thread. The window must not paint, resize or end before the result
// is ready (wait on it before showing the window); destroying the future
// waits for it.
std::future<void> touchWindowPicture(QWidget* window);

}  // namespace velmora
