#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace velmora::sys {

// An advisory lock on a file, held by an open handle of this process: the
// system lets it go when the process ends, however it ends, so a lock is
// held exactly while its holder lives, whatever the file holds (a crashed
// holder's leftovers, garbage, nothing, another machine's name).
class FileLock {
public:
    // Opens (creating it if need be) and locks the file without waiting.
    // Null when another live process holds it, or the file cannot be opened.
    static std::unique_ptr<FileLock> tryLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Replaces the file's contents (who holds it, for people reading it).
    void note(const std::string& text);

private:
    explicit FileLock(std::intptr_t handle) : m_handle(handle) {}
    std::intptr_t m_handle;
};

}  // namespace velmora::sys
