/*
 * Asks glibc to return free heap memory; elsewhere does nothing.
 */
#include "system/MemoryTrim.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmora::sys {

void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace velmora::sys
