#include "system/DesktopShortcut.h"

namespace fs = std::filesystem;

namespace velmora::sys {

// The entry points are the same on every system; only the desktop folder,
// the running program and the link itself are platform work.

void CreateDesktopShortcut(const fs::path& program, const fs::path& icon)
{
    try {
        CreateDesktopShortcutIn(DesktopDirectory(), program, icon);
    } catch (...) {
    }
}

void CreateDesktopShortcut(const fs::path& icon)
{
    try {
        CreateDesktopShortcut(RunningProgram(), icon);
    } catch (...) {
    }
}

bool WriteDesktopLink(const fs::path& target, const NativeString& description, const NativeString& linkName,
                      const fs::path& icon)
{
    try {
        return WriteDesktopLinkIn(DesktopDirectory(), target, description, linkName, icon);
    } catch (...) {
        return true;
    }
}

void CreateDesktopShortcut()
{
    CreateDesktopShortcut(fs::path());
}

}  // namespace velmora::sys
