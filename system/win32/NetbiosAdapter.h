#pragma once

// Seam of the NetBIOS adapter query: the rules run against any function with
// the signature of Netbios, so tests can answer for the system.

#include <windows.h>
#include <nb30.h>

#include <string>

namespace velmora::sys::win32 {

using NetbiosCall = UCHAR(WINAPI*)(PNCB);

// Reset, then status query of adapter `lana`; 12 hex digits, or empty when the
// status query does not succeed.
std::string GetOneMacWith(NetbiosCall netbios, UCHAR lana);

// Enumeration, then GetOneMacWith on the first listed adapter only.
std::string AdapterTextWith(NetbiosCall netbios);

}  // namespace velmora::sys::win32
