/*
 * Reads a process's mapped size from /proc and caps its address space a given amount above that,
 * or writes a launcher script that sets a fixed cap before the engine starts.
 */
#include "support/address_limit.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace test_support {

std::string address_limit_unusable() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return "a sanitizer's shadow memory does not fit under an address-space limit";
#else
  const char* other = std::getenv("VORNAK_ENGINE");
  if (other != nullptr && *other != '\0') return "the engine under test is another build";
  return "";
#endif
}

std::size_t mapped_bytes(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);) {
    // The figure is in kB and strtoull skips the blanks before it: "VmSize: 2048 kB" gives 2048 *
    // 1024 = 2097152 bytes.
    if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  }
  return 0;
}

bool limit_address_space_beyond_now(std::size_t extra) {
  const std::size_t now = mapped_bytes();
  if (now == 0) return false;
  // The hard limit drops too, so an unprivileged process cannot raise it again.
  const rlimit limit = {now + extra, now + extra};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

bool limit_address_space_of(int pid, std::size_t extra) {
  const std::size_t now = mapped_bytes(std::to_string(pid));
  if (now == 0) return false;
  const rlimit limit = {now + extra, now + extra};
  return prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
}

std::string address_limited_engine(const std::string& dir, std::size_t bytes) {
  const std::string path = dir + "/limited-vornak";
  std::ofstream script(path);
  // ulimit -v counts kilobytes, so 1048576 bytes become 1024; exec keeps the shell's pid and limit
  // for the engine.
  script << "#!/bin/sh\nulimit -v " << bytes / 1024 << " || exit 125\nexec '" << VORNAK_BUILD_DIR
         << "/vornak'\n";
  script.close();
  chmod(path.c_str(), 0755);
  return path;
}

}  // namespace test_support
