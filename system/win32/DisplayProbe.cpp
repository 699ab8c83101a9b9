#include "system/DisplayProbe.h"
#include "system/DisplayScale.h"

namespace velmora::sys {

// Windows' displays draw OpenGL directly wherever there is a driver.
bool displayRendersDirectly()
{
    return true;
}

bool xDisplayWithoutDirectRendering()
{
    return false;
}

// Windows scales the forms' windows itself: there is nothing to agree on.
ScaleSources readScaleSources()
{
    return {};
}

// Windows has no Wayland sessions, and its desktop composites.
std::string waylandCompositorXDisplay()
{
    return {};
}

bool xDisplayComposites()
{
    return true;
}

}  // namespace velmora::sys
