// Where the tablebase fixture libraries built by the test suite, and the Gaviota tables, are.
#pragma once

#include <string>

namespace test_support {

// Directory of one fixture ("recording", "incomplete", "without_<entry point>", "none"), to put
// on the library path.
std::string egtb_fixture_dir(const char* name);
// Path of the recording fixture library itself.
std::string recording_fixture_file();
// "LD_LIBRARY_PATH=<dir>" for an engine process that should find only what `dir` holds.
std::string library_path_setting(const std::string& dir);

// The directory of the Gaviota 3-man set the tests' expectations are written for
// (VORNAK_GAVIOTA_TABLES, else the gaviotatb package's cp4 files), or "" when it is absent.
std::string gaviota_tables_dir();

}  // namespace test_support

// Skips the current test with a clear message when the Gaviota tables are missing; defines `var`.
#define REQUIRE_GAVIOTA_TABLES(var)                                                         \
  const std::string var = test_support::gaviota_tables_dir();                               \
  if (var.empty()) {                                                                        \
    GTEST_SKIP() << "Gaviota tables not found (install the gaviotatb package, which holds " \
                 << "/usr/share/gaviotatb/gtb4, or set VORNAK_GAVIOTA_TABLES)";             \
  }                                                                                         \
  static_assert(true, "")
