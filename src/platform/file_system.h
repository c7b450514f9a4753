// What the whole-file replacement asks of the system beside creating the fresh file. One
// implementation per system, next to its file_replacement_begin.
#pragma once

#include <cstdio>

// Pushes the flushed file's data to the disk; false (errno set) on failure.
bool file_sync_to_disk(std::FILE* file);
// Renames `from` over an existing or missing `to` in one step; false (errno set) on failure.
bool file_rename_over(const char* from, const char* to);
// Removes the file, ignoring failure.
void file_remove(const char* name);
