// What the line reader asks of the system: the next input into its empty buffer and the
// readiness test. One implementation per system: POSIX reads and polls the descriptor itself,
// Windows reads on a thread of its own and hands the main thread whole lines.
#pragma once

#include "platform/stdin_reader.h"

// Fills the empty buffer with the next input (waiting for it); false at the end of input, or with
// failed set (and errno telling why) on a read error, and then at_end is set only at the end.
bool input_source_refill(input_reader& reader, bool& failed);
// True when a read would not block: input waits, the input has ended, or the test failed (the
// read that follows then meets the end or the error). Never blocks.
bool input_source_ready(input_reader& reader);
