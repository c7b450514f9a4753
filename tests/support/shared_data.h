// Locates the read-only shared data directory for tests.
#pragma once

#include <string>

namespace test_support {

// The shared data directory (VORNAK_SHARED, else ../shared beside the source tree), or "" if
// absent.
std::string shared_dir();
// Path of a file or directory inside the shared directory, or "" when either is absent.
std::string shared_file(const char* name);

}  // namespace test_support

// Skips the current test with a clear message when a shared file or directory is missing;
// defines `var` as its path.
#define REQUIRE_SHARED_PATH(var, name, kind)                               \
  const std::string var = test_support::shared_file(name);                 \
  if (var.empty()) {                                                       \
    GTEST_SKIP() << "shared data " kind " " << (name)                      \
                 << " not found (set VORNAK_SHARED or provide ../shared)"; \
  }                                                                        \
  static_assert(true, "")
#define REQUIRE_SHARED_FILE(var, name) REQUIRE_SHARED_PATH(var, name, "file")
#define REQUIRE_SHARED_DIR(var, name) REQUIRE_SHARED_PATH(var, name, "directory")
