// The "setoption" command: stores the value and runs the option's reactions.
#pragma once

// Parses a "setoption name N [value V]" line; a name without a value presses a button.
void handle_setoption(const char* line);
