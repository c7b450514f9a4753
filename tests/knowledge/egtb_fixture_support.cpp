/*
 * Binds the library unless one is already loaded, then looks up its access function to reach the
 * state it records into; the answers set by an earlier test stay, only the calls are cleared.
 */
#include "knowledge/egtb_fixture_support.h"

#include "knowledge/nalimov.h"
#include "platform/dynlib.h"
#include "support/egtb_fixture.h"

namespace test_support {

egtb_fixture_state* bind_recording_fixture() {
  const std::string path = recording_fixture_file();
  if (!nalimov_loaded() && !nalimov_bind(path.c_str())) return nullptr;
  const auto access = reinterpret_cast<egtb_fixture_access_function>(
      library_symbol(library_open(path.c_str()), EGTB_FIXTURE_ACCESS));
  if (access == nullptr) return nullptr;
  egtb_fixture_state* state = access();
  state->calls = {};
  return state;
}

}  // namespace test_support
