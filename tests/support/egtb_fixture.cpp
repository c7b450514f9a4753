/*
 * Builds the paths through which tests reach the fixture libraries and the Gaviota tables.
 */
#include "support/egtb_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace test_support {

namespace {
// Follows the pointer size of the test program itself: 8 bytes select libegtb64.so.
constexpr const char* LIBRARY_FILE = sizeof(void*) == 8 ? "libegtb64.so" : "libegtb32.so";
constexpr const char* PACKAGED_TABLES = "/usr/share/gaviotatb/gtb4";
}  // namespace

std::string egtb_fixture_dir(const char* name) {
  return std::string(VORNAK_EGTB_FIXTURE_DIR) + "/" + name;
}

std::string recording_fixture_file() { return egtb_fixture_dir("recording") + "/" + LIBRARY_FILE; }

std::string library_path_setting(const std::string& dir) { return "LD_LIBRARY_PATH=" + dir; }

std::string gaviota_tables_dir() {
  const char* env = std::getenv("VORNAK_GAVIOTA_TABLES");
  // A variable that is set but names no directory yields "", with no fallback to the packaged
  // tables.
  const std::string dir = env != nullptr && env[0] != '\0' ? env : PACKAGED_TABLES;
  return std::filesystem::is_directory(dir) ? dir : "";
}

}  // namespace test_support
