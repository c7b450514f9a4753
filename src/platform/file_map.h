// Whole files mapped read-only into memory, for the tablebase files.
#pragma once

#include <cstddef>

struct mapped_file {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  void* handle = nullptr;  // the system's mapping object, where it has one
};

enum class map_outcome {
  mapped,     // an empty file maps with size 0 and no data
  no_file,    // no regular file to open: missing, unreadable, a directory, FIFO or device
  unmappable  // an opened file the system will not map (address space short, too large, ...)
};

// Room for the system's words on an unmappable file (the path among them, cut to fit).
inline constexpr int MAP_REASON_SIZE = 1024;

// Maps the whole file read-only; `out` stays empty unless it is mapped. The file is opened as
// file_open_regular_for_reading opens one (the path UTF-8): a path naming anything but a regular
// file is never opened (opening a FIFO would wait for a writer). For an unmappable file `reason`
// receives what the system said, one line without a line feed.
map_outcome file_map_open(const char* path, mapped_file& out, char (&reason)[MAP_REASON_SIZE]);
// Unmaps the file (an empty record is allowed) and empties the record.
void file_map_close(mapped_file& file);
