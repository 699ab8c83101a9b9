#pragma once

#include <filesystem>

namespace velmora::sys {

// Deletes every entry of the system's URL cache except cookies. Windows only;
// elsewhere there is no such cache and this does nothing.
void ClearSystemUrlCache();

// Empties the Flash player's per-user shared-object and settings folders of
// the current user. Only their contents go; a symbolic link (or junction)
// inside is removed as a link, and a folder reached through one is left alone.
// True when nothing of the cache is left: each folder is empty afterwards, or
// not there at all. False when something stayed (it could not be deleted, or
// a folder is reached through a link), or the folders cannot be found.
bool ClearFlashCache();

// The same below an explicit base folder: the home folder on Linux
// (~/.macromedia/Flash_Player/...), the roaming AppData folder on Windows
// (Macromedia\Flash Player\...).
bool ClearFlashCacheIn(const std::filesystem::path& base);

}  // namespace velmora::sys
