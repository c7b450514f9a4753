// Helpers of the Syzygy tests: captured output, the found-tablebases line and temporary table
// directories made from copies of the shared tables.
#pragma once

#include <functional>
#include <string>

namespace syzygy_test {

// Standard output written by the action (uci_send included, even while output is silenced).
std::string captured_output(const std::function<void()>& action);
// The line syzygy_init prints, with the empty line after it.
std::string found_line(int count, int men);

// A fresh directory under the system's temporary directory, removed with the object.
struct temp_dir {
  std::string path;
  explicit temp_dir(const char* name_part = "syzygy");
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  // Copies "<name>.rtbw" from the directory, writable.
  void copy_table(const std::string& from_dir, const char* name) const;
  // Zeroes the first byte of the copy, so that the file's magic bytes are wrong.
  void damage_first_byte(const char* name) const;
};

}  // namespace syzygy_test
