#pragma once

#include <windows.h>
#include <shlobj.h>

#include <filesystem>

namespace velmora::sys::win32 {

// A shell folder of the current user (desktop, roaming AppData…), empty when
// the shell does not know it.
inline std::filesystem::path KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path)
        result = path;
    CoTaskMemFree(path);
    return result;
}

}  // namespace velmora::sys::win32
