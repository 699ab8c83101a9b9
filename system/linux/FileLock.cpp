#include "system/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora::sys {

std::unique_ptr<FileLock> FileLock::tryLock(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock()
{
    // The file stays: removing it could let a process that opened it just
    // before lock an unlinked file while a third locks a new one.
    ::close(static_cast<int>(m_handle));
}

void FileLock::note(const std::string& text)
{
    const int fd = static_cast<int>(m_handle);
    if (::ftruncate(fd, 0) != 0)
        return;
    ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
    (void)written;
}

}  // namespace velmora::sys
