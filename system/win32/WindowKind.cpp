#include "system/WindowKind.h"

namespace velmora::sys {

// Windows has no X window kinds.
void listFloatingKindLast(void*, unsigned long) {}

}  // namespace velmora::sys
