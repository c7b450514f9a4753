// Replacing a file whole: the new contents go to a fresh file beside the old one, which is then
// renamed over it, so the old file stays intact until the new one is complete on disk.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr std::size_t REPLACEMENT_NAME_SIZE = 4096;

struct file_replacement {
  std::FILE* file;  // open for binary writing while the new contents are written
  char temporary_name[REPLACEMENT_NAME_SIZE];
};

// Creates a new temporary file in the target's directory (the path UTF-8, as every path in
// file_open.h); false (errno set) when it cannot.
bool file_replacement_begin(file_replacement& r, const char* target);
// Flushes the data to the disk and closes the file; false (errno set, file removed) on failure.
bool file_replacement_close(file_replacement& r);
// Renames the closed file over the target; false (errno set, file removed) on failure.
bool file_replacement_install(file_replacement& r, const char* target);
// Closes (if still open) and removes the temporary file, keeping errno.
void file_replacement_abandon(file_replacement& r);
