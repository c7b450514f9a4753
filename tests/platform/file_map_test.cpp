// Files mapped read-only: the whole content at its size, an empty file with no data, a missing
// file or a directory refused, and a mapping that outlives the file's name.
#include "platform/file_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct scratch_file {
  fs::path path;
  explicit scratch_file(const std::string& content) {
    path = fs::temp_directory_path() /
           ("vornak-file-map-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::ofstream(path, std::ios::binary) << content;
  }
  ~scratch_file() {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
};

TEST(FileMap, MapsTheWholeFileAndUnmaps) {
  // Longer than a page, so that the end is not in the first one.
  std::string content(5000, 'x');
  content[0] = 'A';
  content[4999] = 'Z';
  scratch_file file(content);
  mapped_file m;
  ASSERT_TRUE(file_map_open(file.path.string().c_str(), m));
  ASSERT_EQ(m.size, content.size());
  ASSERT_NE(m.data, nullptr);
  EXPECT_EQ(m.data[0], 'A');
  EXPECT_EQ(m.data[4999], 'Z');
  fs::remove(file.path);  // the mapping stays readable without the name
  EXPECT_EQ(m.data[2500], 'x');
  file_map_close(m);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(m.size, 0u);
  file_map_close(m);  // an empty record again
}

TEST(FileMap, EmptyMissingAndDirectory) {
  scratch_file empty("");
  mapped_file m;
  ASSERT_TRUE(file_map_open(empty.path.string().c_str(), m));
  EXPECT_EQ(m.size, 0u);
  EXPECT_EQ(m.data, nullptr);
  file_map_close(m);
  EXPECT_FALSE(file_map_open((empty.path.string() + "-absent").c_str(), m));
  EXPECT_EQ(m.data, nullptr);
  EXPECT_FALSE(file_map_open(fs::temp_directory_path().string().c_str(), m));
}

}  // namespace
