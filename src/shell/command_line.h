// The engine's own command line: none (UCI on standard input), "bench" or "bench DEPTH".
#pragma once

enum class start_mode { uci, bench };

// Reads the arguments. Anything but the three accepted forms prints a one-line usage on standard
// error and starts UCI as if there were none: an interface that passes arguments still works.
start_mode read_command_line(int argc, const char* const* argv, int& bench_depth);
