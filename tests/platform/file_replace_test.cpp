// A whole-file replacement either puts the complete new file in place or takes itself back: the
// target stays as it was and no temporary file is left beside it, whichever step fails.
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

using test_support::bytes;

const bytes OLD_CONTENTS = {'o', 'l', 'd'};

// Begins a replacement of `target` and writes "new" into it.
bool begin_with_new_contents(file_replacement& r, const std::string& target) {
  return file_replacement_begin(r, target.c_str()) && std::fputs("new", r.file) >= 0;
}

TEST(FileReplace, CompletedReplacementPutsTheNewFileInPlace) {
  const test_support::scratch_dir dir;
  const std::string target = dir.file("target");
  test_support::write_file(target, OLD_CONTENTS);
  file_replacement r;
  ASSERT_TRUE(begin_with_new_contents(r, target));
  EXPECT_EQ(test_support::read_file(target), OLD_CONTENTS) << "untouched until installed";
  ASSERT_TRUE(file_replacement_close(r));
  ASSERT_TRUE(file_replacement_install(r, target.c_str()));
  EXPECT_EQ(test_support::read_file(target), (bytes{'n', 'e', 'w'}));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"target"});
}

TEST(FileReplace, FailedStepsLeaveTheTargetAndNoTemporaryFile) {
  const test_support::scratch_dir dir;
  // The rename fails: the target is a directory, which a file cannot replace.
  const std::string directory = dir.file("directory");
  std::filesystem::create_directory(directory);
  test_support::write_file(directory + "/inside", OLD_CONTENTS);
  file_replacement r;
  ASSERT_TRUE(begin_with_new_contents(r, directory));
  ASSERT_TRUE(file_replacement_close(r));
  errno = 0;
  EXPECT_FALSE(file_replacement_install(r, directory.c_str()));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(test_support::read_file(directory + "/inside"), OLD_CONTENTS);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"directory"});

  // Given up after writing.
  const std::string target = dir.file("target");
  test_support::write_file(target, OLD_CONTENTS);
  ASSERT_TRUE(begin_with_new_contents(r, target));
  errno = ENOSPC;
  file_replacement_abandon(r);
  EXPECT_EQ(errno, ENOSPC) << "the reason of the failure is kept";
  EXPECT_EQ(test_support::read_file(target), OLD_CONTENTS);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"directory", "target"}));

  // Nowhere to make the new file.
  EXPECT_FALSE(file_replacement_begin(r, dir.file("missing/target").c_str()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"directory", "target"}));
}

}  // namespace
