#include "system/CacheServices.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace velmora::sys {
namespace {

// Deep enough for any real cache; bounds the open descriptors.
constexpr int kMaxDepth = 64;

void RemoveContents(int dirFd, int depth);

void RemoveEntry(int dirFd, const char* name, int depth)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(dirFd, name, 0);  // a link goes as a link
        return;
    }
    if (depth >= kMaxDepth)
        return;
    const int child = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) {
        // Swapped for a link since the look: remove that link, nothing behind it.
        ::unlinkat(dirFd, name, 0);
        return;
    }
    RemoveContents(child, depth + 1);
    ::close(child);
    ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

void RemoveContents(int dirFd, int depth)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names)
        RemoveEntry(dirFd, name.c_str(), depth);
}

// Opens base/relative one component at a time, refusing a symbolic link
// anywhere below the base, so the clean never lands outside the player's folders.
int OpenBelow(const fs::path& base, const fs::path& relative)
{
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const fs::path& part : relative) {
        if (fd < 0)
            return -1;
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

bool IsEmpty(int dirFd)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    // The copy shares the offset the clean's listing left at the end.
    ::rewinddir(dir);
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

// Whether base/relative is simply not there: a folder on the way is missing.
// A link or a file where a folder belongs means something is there that the
// clean would not touch.
bool Absent(const fs::path& base, const fs::path& relative)
{
    fs::path path = base;
    for (const fs::path& part : relative) {
        path /= part;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT;
        if (!S_ISDIR(st.st_mode))
            return false;
    }
    return false;
}

fs::path HomeDirectory()
{
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path();
}

}  // namespace

// Stub: Linux has no system URL cache; the engine's own cache is cleared by the browser adapter.
void ClearSystemUrlCache() {}

bool ClearFlashCacheIn(const fs::path& base)
{
    if (base.empty())
        return false;
    bool clean = true;
    try {
        for (const char* folder : {".macromedia/Flash_Player/#SharedObjects",
                                   ".macromedia/Flash_Player/macromedia.com/support/flashplayer/sys"}) {
            const int fd = OpenBelow(base, folder);
            if (fd < 0) {
                clean = Absent(base, folder) && clean;
                continue;
            }
            RemoveContents(fd, 0);
            // What could not go (no permission, a read-only mount, too deep) is still there.
            clean = IsEmpty(fd) && clean;
            ::close(fd);
        }
    } catch (...) {
        return false;
    }
    return clean;
}

bool ClearFlashCache()
{
    return ClearFlashCacheIn(HomeDirectory());
}

}  // namespace velmora::sys
