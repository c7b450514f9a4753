// Only an existing regular file is a file to open for reading: a directory, a FIFO (whose opening
// waits for a writer), a device or a missing path is not; a link counts as what it points to. The
// size of a regular file comes with the answer. Appending takes a regular file or creates one,
// never opening anything else.
#include "platform/file_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct file_kinds {
  fs::path dir;
  std::string regular, fifo, link, dangling;
  file_kinds() {
    dir = fs::temp_directory_path() / ("vornak_file_open_" + std::to_string(getpid()));
    fs::create_directories(dir);
    regular = (dir / "book.bin").string();
    std::ofstream(regular) << "sixteen bytes!!!";
    fifo = (dir / "book.fifo").string();
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    link = (dir / "link.bin").string();
    fs::create_symlink(regular, link);
    dangling = (dir / "dangling.bin").string();
    fs::create_symlink(dir / "nothing.bin", dangling);
  }
  ~file_kinds() { fs::remove_all(dir); }
};

// The open runs in a child with five seconds to live: waiting on a FIFO fails the case.
bool opens_at_once(std::FILE* (*open)(const char*), const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(5);
    std::FILE* file = open(path.c_str());
    if (file != nullptr) std::fclose(file);
    std::_Exit(file != nullptr ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << path << ": the open waited";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileType, OnlyRegularFilesAreRegularAndOpenForReading) {
  const file_kinds k;
  const struct {
    std::string path;
    path_kind kind;
    std::uint64_t size;
  } cases[] = {
      {k.regular, path_kind::regular, 16},
      {k.link, path_kind::regular, 16},
      {k.dir.string(), path_kind::other, 0},
      {k.fifo, path_kind::other, 0},
      {k.dangling, path_kind::missing, 0},
      {"/dev/null", path_kind::other, 0},
      {(k.dir / "absent.bin").string(), path_kind::missing, 0},
      {(k.dir / "book.bin" / "under.bin").string(), path_kind::missing, 0},  // through a file
      {"", path_kind::missing, 0},
  };
  for (const auto& c : cases) {
    const path_status status = path_status_of(c.path.c_str());
    EXPECT_EQ(status.kind, c.kind) << c.path;
    EXPECT_EQ(status.size, c.size) << c.path;
    const bool regular = c.kind == path_kind::regular;
    EXPECT_EQ(file_is_regular(c.path.c_str()), regular) << c.path;
    EXPECT_EQ(opens_at_once(file_open_regular_for_reading, c.path), regular) << c.path;
  }
}

TEST(FileType, AppendingTakesOrCreatesARegularFileOnly) {
  const file_kinds k;
  // A reader on the FIFO: opening it for writing would then succeed at once, were it tried.
  const int reader = open(k.fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const struct {
    std::string path;
    bool opens;
    const char* why;
  } cases[] = {
      {k.regular, true, "an existing file"},
      {(k.dir / "vornak.log").string(), true, "created"},
      {k.dangling, true, "the file the link names is created"},
      {k.fifo, false, "a FIFO, even with a reader"},
      {k.dir.string(), false, "a directory"},
      {"/dev/null", false, "a device"},
      {(k.dir / "absent" / "vornak.log").string(), false, "no such directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opens_at_once(file_open_regular_for_appending, c.path), c.opens)
        << c.path << ": " << c.why;
  }
  std::FILE* log = file_open_regular_for_appending(k.regular.c_str());
  ASSERT_NE(log, nullptr);
  std::fputs("appended\n", log);
  std::fclose(log);
  std::ifstream in(k.regular);
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "sixteen bytes!!!appended\n") << "written at the end";
  char byte = 0;
  EXPECT_LE(read(reader, &byte, 1), 0) << "nothing reached the FIFO";
  close(reader);
}

}  // namespace
