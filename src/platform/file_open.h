// Files the user names: the tables, the book, the learn file, the log and the tablebase library.
// Every path the platform layer takes (here and in file_map.h, file_replace.h, dynlib.h) is UTF-8
// text: POSIX hands its bytes to the system as they are, Windows turns the text into UTF-16 and
// calls the wide API (a name that is no UTF-8 is read in the ANSI code page, as a narrow call
// would read it). Nothing above this layer opens, asks about, renames or removes a path itself.
//
// What a path names is asked of the system before a file is opened: opening a FIFO blocks until
// a writer comes, and a directory opens for reading on some systems and fails at the first read.
#pragma once

#include <cstdint>
#include <cstdio>

enum class path_kind {
  missing,  // nothing the system finds there (or cannot look at)
  regular,  // a regular file; a link counts as what it points to
  other,    // a directory, FIFO, device or socket
};

struct path_status {
  path_kind kind;
  std::uint64_t size;  // bytes of a regular file, else 0
};

// Asks without opening the path, so it never blocks on a FIFO or a device.
path_status path_status_of(const char* path);
// True when the path names an existing regular file (not a directory, FIFO, device or socket).
bool file_is_regular(const char* path);
// The stream of an existing regular file opened for binary reading; nullptr for anything else,
// which is never opened (a FIFO put in its place after the check is opened without waiting and
// refused all the same). When the open itself fails, errno tells why.
std::FILE* file_open_regular_for_reading(const char* path);
// The stream of a regular file opened for appending text, created when the path names nothing;
// nullptr, without waiting, when it names a directory, FIFO, device or socket.
std::FILE* file_open_regular_for_appending(const char* path);
