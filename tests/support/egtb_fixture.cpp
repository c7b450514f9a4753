#include "support/egtb_fixture.h"

#include "knowledge/nalimov.h"
#include "platform/dynlib.h"

namespace test_support {

namespace {
constexpr const char* LIBRARY_FILE = sizeof(void*) == 8 ? "libegtb64.so" : "libegtb32.so";
}

std::string egtb_fixture_dir(const char* name) {
  return std::string(VORNAK_EGTB_FIXTURE_DIR) + "/" + name;
}

std::string library_path_setting(const std::string& dir) { return "LD_LIBRARY_PATH=" + dir; }

egtb_fixture_state* bind_recording_fixture() {
  const std::string path = egtb_fixture_dir("recording") + "/" + LIBRARY_FILE;
  if (!nalimov_loaded() && !nalimov_bind(path.c_str())) return nullptr;
  const auto access = reinterpret_cast<egtb_fixture_access_function>(
      library_symbol(library_open(path.c_str()), EGTB_FIXTURE_ACCESS));
  if (access == nullptr) return nullptr;
  egtb_fixture_state* state = access();
  state->calls = {};
  return state;
}

}  // namespace test_support
