// Only an existing regular file is a file to open for reading: a directory, a FIFO (whose opening
// waits for a writer), a device or a missing path is not; a link counts as what it points to. The
// size of a regular file comes with the answer.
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
    path_kind kind;
    std::uint64_t size;
  } cases[] = {
      {regular, path_kind::regular, 16},
      {link, path_kind::regular, 16},
      {dir.string(), path_kind::other, 0},
      {fifo, path_kind::other, 0},
      {dangling, path_kind::missing, 0},
      {"/dev/null", path_kind::other, 0},
      {(dir / "absent.bin").string(), path_kind::missing, 0},
      {(dir / "book.bin" / "under.bin").string(), path_kind::missing, 0},  // through a file
      {"", path_kind::missing, 0},
  };
  for (const auto& c : cases) {
    const path_status status = path_status_of(c.path.c_str());
    EXPECT_EQ(status.kind, c.kind) << c.path;
    EXPECT_EQ(status.size, c.size) << c.path;
    EXPECT_EQ(file_is_regular(c.path.c_str()), c.kind == path_kind::regular) << c.path;
  }
  fs::remove_all(dir);
}

}  // namespace
