#include "knowledge/syzygy_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/output.h"

namespace fs = std::filesystem;

namespace syzygy_test {

std::string captured_output(const std::function<void()>& action) {
  const bool was_quiet = quiet_output;
  quiet_output = false;
  testing::internal::CaptureStdout();
  action();
  const std::string text = testing::internal::GetCapturedStdout();
  quiet_output = was_quiet;
  return text;
}

std::string found_line(int count, int men) {
  return "info string Found " + std::to_string(count) + " tablebases with up to " +
         std::to_string(men) + "-man.\n";
}

temp_dir::temp_dir(const char* name_part) {
  std::string pattern =
      (fs::temp_directory_path() / (std::string("vornak-") + name_part + "-XXXXXX")).string();
  path = mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

temp_dir::~temp_dir() {
  std::error_code ignored;
  if (!path.empty()) fs::remove_all(path, ignored);
}

void temp_dir::copy_table(const std::string& from_dir, const char* name) const {
  const fs::path target = fs::path(path) / (std::string(name) + ".rtbw");
  fs::copy_file(fs::path(from_dir) / (std::string(name) + ".rtbw"), target);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
}

void temp_dir::damage_first_byte(const char* name) const {
  std::fstream file(fs::path(path) / (std::string(name) + ".rtbw"),
                    std::ios::in | std::ios::out | std::ios::binary);
  const char zero = 0;
  file.seekp(0);
  file.write(&zero, 1);
}

}  // namespace syzygy_test
