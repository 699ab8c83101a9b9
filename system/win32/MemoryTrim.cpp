#include "system/MemoryTrim.h"

namespace velmora::sys {

// Stub: the Windows heap returns freed pages by itself.
void giveBackFreedMemory() {}

}  // namespace velmora::sys
