/*
 * Reads a process's mapped size from /proc and limits its address space to that plus the headroom.
 */
#include "support/address_space.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

constexpr std::uint64_t KILOBYTE = 1024;

}  // namespace

std::uint64_t address_space_in_use(int pid) {
  std::ifstream status("/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) +
                       "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * KILOBYTE;
  }
  return 0;
}

bool limit_address_space(std::uint64_t headroom, int pid) {
  const std::uint64_t in_use = address_space_in_use(pid);
  // Zero means the size is unknown: a limit of the headroom alone could fall below what is already
  // mapped.
  if (in_use == 0) return false;
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(in_use + headroom);
  return prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
}
