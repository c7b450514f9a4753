// Files mapped read-only: the whole content at its size, an empty file with no data, anything
// but a regular file refused without being opened (a FIFO would block the open), a mapping that
// outlives the file's name, and a file the address space has no room for refused with the
// system's words.
#include "platform/file_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/address_limit.h"
#include "support/scratch_dir.h"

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
  char reason[MAP_REASON_SIZE];
  ASSERT_EQ(file_map_open(file.path.string().c_str(), m, reason), map_outcome::mapped);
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

TEST(FileMap, EmptyFileMapsWithoutDataAndWhatIsNoFileIsRefusedUnopened) {
  scratch_file empty("");
  mapped_file m;
  char reason[MAP_REASON_SIZE];
  ASSERT_EQ(file_map_open(empty.path.string().c_str(), m, reason), map_outcome::mapped);
  EXPECT_EQ(m.size, 0u);
  EXPECT_EQ(m.data, nullptr);
  file_map_close(m);

  test_support::scratch_dir dir;
  const std::string fifo = dir.file("KRvK.rtbw");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path :
       {empty.path.string() + "-absent", dir.path.string(), fifo, std::string("/dev/null")}) {
    // Opening the FIFO for reading would wait for a writer for ever: the child is given five
    // seconds.
    EXPECT_EXIT(
        {
          alarm(5);
          mapped_file child_map;
          char child_reason[MAP_REASON_SIZE];
          const map_outcome outcome = file_map_open(path.c_str(), child_map, child_reason);
          std::_Exit(outcome == map_outcome::no_file && child_map.data == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << path;
  }
}

// A sparse file of eight gigabytes takes no room on the disk; with the address space limited to
// what the process holds plus 64 megabytes, it cannot be mapped.
TEST(FileMap, AFileTheAddressSpaceCannotHoldIsUnmappable) {
  test_support::scratch_dir dir;
  const std::string huge = dir.file("KQvK.rtbw");
  std::ofstream(huge).close();
  fs::resize_file(huge, std::uintmax_t{8} << 30);
  const std::string expected =
      "file_map_open(): mmap() failed, name = " + huge + ", error = Cannot allocate memory";
  EXPECT_EXIT(
      {
        if (!test_support::limit_address_space_beyond_now(std::size_t{64} << 20)) std::_Exit(2);
        mapped_file m;
        char reason[MAP_REASON_SIZE];
        const map_outcome outcome = file_map_open(huge.c_str(), m, reason);
        std::fprintf(stderr, "%s\n", reason);
        std::_Exit(
            outcome == map_outcome::unmappable && m.data == nullptr && reason == expected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << expected;
}

}  // namespace
