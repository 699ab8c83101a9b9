#include "system/DisplayProbe.h"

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

}  // namespace velmora::sys
