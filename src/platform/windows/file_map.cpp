/*
 * Maps a whole regular file read-only through a file mapping object and a view of it. On success
 * the mapped_file owns both the view and the mapping handle until file_map_close gives them up.
 * Failing to open or size the file is no_file; failing to map it is unmappable with a reason text.
 */
#include "platform/file_map.h"

#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/file_open.h"

namespace {

map_outcome refuse_view(char (&reason)[MAP_REASON_SIZE], const char* path, DWORD error) {
  std::snprintf(reason, sizeof reason, "MapViewOfFile() failed, name = %s, error = %lu.", path,
                static_cast<unsigned long>(error));
  return map_outcome::unmappable;
}

}  // namespace

map_outcome file_map_open(const char* path, mapped_file& out, char (&reason)[MAP_REASON_SIZE]) {
  out = mapped_file{};
  reason[0] = '\0';
  // The mapping keeps the file open on its own: the stream is closed once it is made.
  std::FILE* stream = file_open_regular_for_reading(path);
  if (stream == nullptr) return map_outcome::no_file;
  // The handle still belongs to the stream, so fclose closes it and CloseHandle must not.
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    std::fclose(stream);
    return map_outcome::no_file;
  }
  // Windows refuses to map an empty file, so it counts as mapped with neither view nor handle.
  if (size.QuadPart == 0) {
    std::fclose(stream);
    return map_outcome::mapped;
  }
  if constexpr (sizeof(std::size_t) < sizeof(size.QuadPart)) {
    // A 32-bit build cannot view a file past its address space.
    if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) {
      std::fclose(stream);
      return refuse_view(reason, path, ERROR_NOT_ENOUGH_MEMORY);
    }
  }
  // Zero sizes here mean the file's current size, and the zero length given to MapViewOfFile means
  // the whole mapping.
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  std::fclose(stream);
  if (mapping == nullptr) {
    std::snprintf(reason, sizeof reason, "CreateFileMapping() failed.");
    return map_outcome::unmappable;
  }
  void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (data == nullptr) {
    // Saved before CloseHandle, which may replace the last error.
    const DWORD error = GetLastError();
    CloseHandle(mapping);
    return refuse_view(reason, path, error);
  }
  out.data = static_cast<const unsigned char*>(data);
  out.size = static_cast<std::size_t>(size.QuadPart);
  out.handle = mapping;
  return map_outcome::mapped;
}

void file_map_close(mapped_file& file) {
  if (file.data != nullptr) UnmapViewOfFile(file.data);
  if (file.handle != nullptr) CloseHandle(static_cast<HANDLE>(file.handle));
  file = mapped_file{};
}
