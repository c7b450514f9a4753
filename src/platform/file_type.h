// What a path names, asked of the system before a file is opened: opening a FIFO blocks until
// a writer comes, and a directory opens for reading on some systems and fails at the first read.
#pragma once

// True when the path names an existing regular file (not a directory, FIFO, device or socket).
bool file_is_regular(const char* path);
