// The recording tablebase fixture bound in the test's own process.
#pragma once

#include "knowledge/egtb_fixtures/recording_fixture.h"

namespace test_support {

// Binds the recording fixture (as tb_init binds a library) and returns its state with every call
// count cleared; nullptr when the fixture cannot be loaded.
egtb_fixture_state* bind_recording_fixture();

}  // namespace test_support
