/*
 * Maps a whole regular file read-only into memory and releases it again. file_map_open takes the
 * path through a stream, fstat for the size and mmap, and ends in no_file, unmappable with a
 * reason text, or mapped. The record it fills must reach file_map_close with its size unchanged,
 * since munmap needs both address and length.
 */
#include "platform/file_map.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/file_open.h"

namespace {

map_outcome refuse(char (&reason)[MAP_REASON_SIZE], const char* call, const char* path, int error) {
  std::snprintf(reason, sizeof reason, "file_map_open(): %s() failed, name = %s, error = %s", call,
                path, std::strerror(error));
  return map_outcome::unmappable;
}

}  // namespace

map_outcome file_map_open(const char* path, mapped_file& out, char (&reason)[MAP_REASON_SIZE]) {
  out = mapped_file{};
  reason[0] = '\0';
  // The mapping keeps the file open on its own: the stream is closed once it is made.
  std::FILE* stream = file_open_regular_for_reading(path);
  if (stream == nullptr) return map_outcome::no_file;
  struct stat info {};
  if (fstat(fileno(stream), &info) != 0) {
    // Copied first because fclose may overwrite errno.
    const int error = errno;
    std::fclose(stream);
    return refuse(reason, "fstat", path, error);
  }
  if constexpr (sizeof(info.st_size) > sizeof(std::size_t)) {
    // A 32-bit build cannot even name the size of a file past its address space.
    if (static_cast<std::uintmax_t>(info.st_size) > SIZE_MAX) {
      std::fclose(stream);
      return refuse(reason, "mmap", path, EFBIG);
    }
  }
  const std::size_t size = static_cast<std::size_t>(info.st_size);
  // mmap rejects a length of zero, so an empty file counts as mapped with no data, and
  // file_map_close then skips munmap.
  if (size == 0) {
    std::fclose(stream);
    return map_outcome::mapped;
  }
  void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, fileno(stream), 0);
  const int error = errno;
  std::fclose(stream);
  if (data == MAP_FAILED) return refuse(reason, "mmap", path, error);
  out.data = static_cast<const unsigned char*>(data);
  out.size = size;
  return map_outcome::mapped;
}

void file_map_close(mapped_file& file) {
  if (file.data != nullptr) munmap(const_cast<unsigned char*>(file.data), file.size);
  // After the reset a second close finds no data and does nothing.
  file = mapped_file{};
}
