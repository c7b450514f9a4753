// The one conversion of a path for the wide calls: every Windows file, mapping, replacement and
// library call takes its path through here.
#pragma once

#include <cwchar>

// Two paths of one call (a rename) are converted into separate buffers.
enum class wide_slot { first, second };

// The UTF-8 path as UTF-16, in a buffer of the calling thread (the log is written from any
// thread) that the next conversion into the same slot reuses. Text that is no UTF-8 is read in
// the ANSI code page; nullptr (errno ENAMETOOLONG) when the path is longer than the wide calls
// take or converts in neither.
const wchar_t* wide_path(const char* path, wide_slot slot = wide_slot::first);

// "\\.\NAME": pipes, consoles and other devices, never a file on a disk (opening a pipe would
// connect to its server).
bool in_device_namespace(const wchar_t* path);
