#pragma once

#include <filesystem>

namespace velmora::sys {

// Text in the platform's own path encoding: UTF-16 on Windows, UTF-8 elsewhere.
using NativeString = std::filesystem::path::string_type;

// Full path of the running executable; empty if it cannot be found.
std::filesystem::path RunningProgram();

// The user's desktop folder as the desktop environment reports it; empty if it
// cannot be resolved. The folder is never created.
std::filesystem::path DesktopDirectory();

// Name of the shortcut for an executable, without the link's own extension.
// Windows: the file name cut to 200 characters, then its last four characters
// dropped (game.exe -> game); empty for four characters or fewer.
// Elsewhere: the file name without its extension, if it has one.
NativeString LinkNameFor(const std::filesystem::path& program);

// Puts a shortcut to `program` on the desktop unless the program itself lives
// in the desktop folder. `icon` may be empty (Windows: the target's own icon;
// elsewhere: no icon). Silent: every failure just leaves no shortcut.
void CreateDesktopShortcut(const std::filesystem::path& program, const std::filesystem::path& icon);
// The running program, with an optional icon file.
void CreateDesktopShortcut(const std::filesystem::path& icon);
void CreateDesktopShortcut();

// Writes (or rewrites) the desktop link `linkName` pointing at `target`.
// Returns false only when the desktop folder cannot be resolved; true in every
// other case, also when nothing could be written.
bool WriteDesktopLink(const std::filesystem::path& target, const NativeString& description,
                      const NativeString& linkName, const std::filesystem::path& icon = {});

// The same two steps against an explicit desktop folder (tests, other callers
// that resolved the folder themselves).
void CreateDesktopShortcutIn(const std::filesystem::path& desktopDir, const std::filesystem::path& program,
                             const std::filesystem::path& icon);
bool WriteDesktopLinkIn(const std::filesystem::path& desktopDir, const std::filesystem::path& target,
                        const NativeString& description, const NativeString& linkName,
                        const std::filesystem::path& icon = {});

#ifndef _WIN32
// XDG desktop folder: XDG_DESKTOP_DIR from <configHome>/user-dirs.dirs, else
// <home>/Desktop.
std::filesystem::path DesktopDirectoryFor(const std::filesystem::path& home, const std::filesystem::path& configHome);

// The Exec= value that starts `program` with no arguments, quoted and escaped
// for a desktop entry file. Empty if the path is not valid UTF-8.
std::string DesktopExecValue(const std::filesystem::path& program);

// Complete text of the launcher file; empty if any part is not valid UTF-8.
std::string DesktopEntryText(const std::filesystem::path& target, const std::string& description,
                             const std::string& name, const std::filesystem::path& icon);
#endif

}  // namespace velmora::sys
