// The tablebase fixture libraries built by the test suite, and the engine's real one.
#pragma once

#include <string>

#include "knowledge/egtb_fixtures/recording_fixture.h"

namespace test_support {

// Directory of one fixture ("recording", "incomplete", "none"), to put on the library path.
std::string egtb_fixture_dir(const char* name);
// "LD_LIBRARY_PATH=<dir>" for an engine process that should find only what `dir` holds.
std::string library_path_setting(const std::string& dir);
// Binds the recording fixture in this process (as tb_init binds a library) and returns its state
// with every call count cleared; nullptr when the fixture cannot be loaded.
egtb_fixture_state* bind_recording_fixture();

}  // namespace test_support
