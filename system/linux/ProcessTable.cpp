#include "system/linux/ProcessTable.h"

#include <cerrno>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace velmora::sys {

std::string readSystemFile(const std::string& path)
{
    // The system's files report no size: read to the end. A process that
    // ends while its file is read fails the read (ESRCH), which the
    // standard streams would throw.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(file, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            text.clear();
            break;
        }
        if (n == 0)
            break;
        text.append(chunk, std::size_t(n));
    }
    ::close(file);
    return text;
}

namespace {

std::int64_t toNumber(const std::string& text)
{
    try {
        return std::stoll(text);
    } catch (...) {
        return 0;
    }
}

// The process's id in the innermost process namespace it is in.
std::int64_t innermostPid(std::int64_t pid)
{
    std::istringstream status(readSystemFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("NSpid:", 0) != 0)
            continue;
        std::istringstream ids(line.substr(6));
        std::string id;
        std::string last;
        while (ids >> id)
            last = id;
        return toNumber(last);
    }
    return pid;  // a system without process namespaces
}

template <typename Visit>
void eachProcess(Visit visit)
{
    // Processes come and go while the table is read: no step may throw.
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
            visit(toNumber(name));
    }
}

}  // namespace

std::vector<std::string> statFields(std::int64_t pid)
{
    const std::string text = readSystemFile("/proc/" + std::to_string(pid) + "/stat");
    // The command's name may hold blanks and parentheses: it ends at the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return {};
    std::vector<std::string> fields;
    std::istringstream rest(text.substr(close + 1));
    std::string field;
    while (rest >> field)
        fields.push_back(field);
    return fields;
}

std::uint64_t startTime(std::int64_t pid)
{
    const std::vector<std::string> fields = statFields(pid);
    return fields.size() > 19 ? std::uint64_t(toNumber(fields[19])) : 0;
}

std::int64_t findProcess(std::int64_t inner, std::uint64_t started)
{
    std::int64_t found = 0;
    eachProcess([&](std::int64_t pid) {
        if (!found && startTime(pid) == started && innermostPid(pid) == inner)
            found = pid;
    });
    return found;
}

bool childProcessesLeft(std::int64_t parent)
{
    bool left = false;
    const std::string self = std::to_string(parent);
    eachProcess([&](std::int64_t pid) {
        const std::vector<std::string> fields = statFields(pid);
        // The state and the parent's id.
        if (fields.size() > 1 && fields[1] == self && fields[0] != "Z")
            left = true;
    });
    return left;
}

}  // namespace velmora::sys
