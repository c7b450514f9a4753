#include "support/egtb_fixture.h"

namespace test_support {

namespace {
constexpr const char* LIBRARY_FILE = sizeof(void*) == 8 ? "libegtb64.so" : "libegtb32.so";
}

std::string egtb_fixture_dir(const char* name) {
  return std::string(VORNAK_EGTB_FIXTURE_DIR) + "/" + name;
}

std::string recording_fixture_file() { return egtb_fixture_dir("recording") + "/" + LIBRARY_FILE; }

std::string library_path_setting(const std::string& dir) { return "LD_LIBRARY_PATH=" + dir; }

}  // namespace test_support
