#include "system/CacheServices.h"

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

fs::path HomeDirectory()
{
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path();
}

}  // namespace

// Stub: Linux has no system URL cache; the engine's own cache is cleared by the browser adapter.
void ClearSystemUrlCache() {}

void ClearFlashCacheIn(const fs::path& base)
{
    if (base.empty())
        return;
    try {
        for (const char* folder : {".macromedia/Flash_Player/#SharedObjects",
                                   ".macromedia/Flash_Player/macromedia.com/support/flashplayer/sys"}) {
            const int fd = OpenBelow(base, folder);
            if (fd < 0)
                continue;
            RemoveContents(fd, 0);
            ::close(fd);
        }
    } catch (...) {
    }
}

void ClearFlashCache()
{
    ClearFlashCacheIn(HomeDirectory());
}

}  // namespace velmora::sys
