// Standard error switched off around calls into a library that prints diagnostics of its own.
#pragma once

// Sends standard error to the null device; returns what stderr_restore needs (-1 on failure,
// when nothing changed).
int stderr_mute();
// Undoes stderr_mute.
void stderr_restore(int saved);
