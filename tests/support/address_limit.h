// Address-space limits, for tests of what the engine does when the system refuses memory or
// threads (Linux: /proc and RLIMIT_AS).
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

inline constexpr std::size_t MEGABYTE = std::size_t{1} << 20;

// Why no limit can be used here ("" when it can): the sanitizers reserve terabytes of shadow
// memory, and another build of the engine (VORNAK_ENGINE, a Windows one under wine) is no program
// a limit can be put on.
std::string address_limit_unusable();
// Bytes the process has mapped now ("self" for the calling one); 0 when the system does not tell.
std::size_t mapped_bytes(const std::string& pid = "self");
// Limits the calling process to what it has mapped now plus `extra` bytes; false when refused.
bool limit_address_space_beyond_now(std::size_t extra);
// The same for another process (a running engine), through prlimit.
bool limit_address_space_of(int pid, std::size_t extra);
// Writes a script into `dir` that runs the engine of this build limited to `bytes` of address
// space; returns its path.
std::string address_limited_engine(const std::string& dir, std::size_t bytes);

}  // namespace test_support
