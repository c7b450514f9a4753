// Only an existing regular file is a file to open for reading: a directory, a FIFO (whose opening
// waits for a writer), a device or a missing path is not; a link counts as what it points to.
#include "platform/file_type.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(FileType, OnlyRegularFilesAreRegular) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vornak_file_type_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string regular = (dir / "book.bin").string();
  std::ofstream(regular) << "sixteen bytes!!!";
  const std::string fifo = (dir / "book.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir / "link.bin").string();
  fs::create_symlink(regular, link);
  const std::string dangling = (dir / "dangling.bin").string();
  fs::create_symlink(dir / "nothing.bin", dangling);
  const struct {
    std::string path;
    bool regular;
  } cases[] = {
      {regular, true},
      {link, true},
      {dir.string(), false},
      {fifo, false},
      {dangling, false},
      {"/dev/null", false},
      {(dir / "absent.bin").string(), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(file_is_regular(c.path.c_str()), c.regular) << c.path;
  fs::remove_all(dir);
}

}  // namespace
