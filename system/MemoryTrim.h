#pragma once

namespace velmora::sys {

// Hands memory the C library holds freed back to the system (a no-op where
// the library has no such call).
void giveBackFreedMemory();

}  // namespace velmora::sys
