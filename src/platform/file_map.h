// Whole files mapped read-only into memory, for the tablebase files.
#pragma once

#include <cstddef>

struct mapped_file {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  void* handle = nullptr;  // the system's mapping object, where it has one
};

// Maps the whole file read-only. False, leaving `out` empty, when the file cannot be opened; an
// empty file opens with size 0 and no data. A system refusing to map an opened file is fatal.
bool file_map_open(const char* path, mapped_file& out);
// Unmaps the file (an empty record is allowed) and empties the record.
void file_map_close(mapped_file& file);
