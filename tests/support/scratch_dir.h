// A fresh empty directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

using bytes = std::vector<std::uint8_t>;

struct scratch_dir {
  std::filesystem::path path;
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  std::string file(const std::string& name) const { return (path / name).string(); }
  bool has(const std::string& name) const { return std::filesystem::exists(path / name); }
  // The names of every entry in the directory, sorted.
  std::vector<std::string> names() const;
};

bytes read_file(const std::string& file_path);
void write_file(const std::string& file_path, const bytes& data);

}  // namespace test_support
