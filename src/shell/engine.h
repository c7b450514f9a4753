// Start-up sequence, deferred preparation and the UCI command loop; the session's state is
// session.h's.
#pragma once

#include "board/board.h"
#include "shell/session.h"

inline constexpr const char* ENGINE_NAME = "Vornak Ascend";
inline constexpr const char* VERSION_BASE = "3.2.1";
inline constexpr int SPEED_DEPTH = 18;

// "3.2.1", with " x64" in 64-bit builds.
const char* version_text();

// Start-up, then the command loop; never returns.
[[noreturn]] void engine_main();
// Start-up steps before the loop (banner, options, state, start position).
void engine_startup();
// Reads one line from standard input and dispatches it; exits at end of input.
void my_file_read_line();
// Dispatches one command line (already read and logged).
void dispatch_line(const char* line);
// While no stop is requested and input is pending, reads and dispatches lines.
void process_pending_input();

void engine_prepare();
// Ends the helper threads and the process (status 0).
[[noreturn]] void engine_quit();
// After a search returns: carries out a "quit" that came while it ran.
void quit_if_requested();
void parse_debug(const char* line);
void print_eval(const board& b);
