// Where the tablebase fixture libraries built by the test suite, and the engine's real one, are.
#pragma once

#include <string>

namespace test_support {

// Directory of one fixture ("recording", "incomplete", "none"), to put on the library path.
std::string egtb_fixture_dir(const char* name);
// Path of the recording fixture library itself.
std::string recording_fixture_file();
// "LD_LIBRARY_PATH=<dir>" for an engine process that should find only what `dir` holds.
std::string library_path_setting(const std::string& dir);

}  // namespace test_support
