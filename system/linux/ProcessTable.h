#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the system's process table (/proc) tells of processes. Linux only: the
// engine's page processes are found here, the other platforms' engines name
// theirs themselves.
namespace velmora::sys {

// The whole text of one of the system's files (/proc); empty when it cannot
// be read, also when its process ends while it is read.
std::string readSystemFile(const std::string& path);

// Fields of the process's stat line after its command's name, from the state
// (field 3) on; none for a process that is gone.
std::vector<std::string> statFields(std::int64_t pid);

// When the process started, in clock ticks since boot; 0 when it is gone.
std::uint64_t startTime(std::int64_t pid);

// The process that names itself inner in the innermost process namespace it
// is in (a sandbox has one of its own) and started at started; 0 when none.
std::int64_t findProcess(std::int64_t inner, std::uint64_t started);

// Whether any process the given one started is still running (a zombie has ended).
bool childProcessesLeft(std::int64_t parent);

}  // namespace velmora::sys
