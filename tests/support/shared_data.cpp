/*
 * Resolves shared test data to paths that exist at the time of the call, and reports anything
 * absent as "" so that callers can skip.
 */
#include "support/shared_data.h"

#include <sys/stat.h>

#include <cstdlib>

namespace test_support {

static bool path_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string shared_dir() {
  const char* env = std::getenv("VORNAK_SHARED");
  // A VORNAK_SHARED that points nowhere is passed over, and the directory beside the source tree
  // is tried next.
  if (env != nullptr && env[0] != '\0' && path_exists(env)) return env;
  const std::string beside = std::string(VORNAK_SOURCE_DIR) + "/../shared";
  if (path_exists(beside)) return beside;
  return "";
}

std::string shared_file(const char* name) {
  const std::string dir = shared_dir();
  if (dir.empty()) return "";
  const std::string path = dir + "/" + name;
  return path_exists(path) ? path : "";
}

}  // namespace test_support
