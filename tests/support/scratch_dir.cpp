/*
 * Creates a uniquely named directory under /tmp, lists it, and deletes it on destruction, with
 * helpers that read and write whole binary files.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace test_support {

scratch_dir::scratch_dir() {
  char pattern[] = "/tmp/vornak-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so the pattern must be a writable array. On failure path
  // stays empty and the destructor removes nothing.
  const char* made = mkdtemp(pattern);
  if (made != nullptr) path = made;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> scratch_dir::names() const {
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    result.push_back(entry.path().filename().string());
  // directory_iterator promises no order.
  std::sort(result.begin(), result.end());
  return result;
}

bytes read_file(const std::string& file_path) {
  std::ifstream in(file_path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& file_path, const bytes& data) {
  std::ofstream out(file_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

}  // namespace test_support
