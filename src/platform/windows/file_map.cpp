#include "platform/file_map.h"

#include <windows.h>

#include "common/output.h"

namespace {

constexpr int WIDE_PATH_SIZE = 1024;

}  // namespace

bool file_map_open(const char* path, mapped_file& out) {
  out = mapped_file{};
  wchar_t wide[WIDE_PATH_SIZE];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, WIDE_PATH_SIZE) == 0 &&
      MultiByteToWideChar(CP_ACP, 0, path, -1, wide, WIDE_PATH_SIZE) == 0)
    return false;
  const HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return false;
  }
  if (size.QuadPart == 0) {
    CloseHandle(file);
    return true;
  }
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (mapping == nullptr) fatal_error("CreateFileMapping() failed.\n");
  void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (data == nullptr) {
    fatal_error("MapViewOfFile() failed, name = %s, error = %lu.\n", path,
                static_cast<unsigned long>(GetLastError()));
  }
  out.data = static_cast<const unsigned char*>(data);
  out.size = static_cast<std::size_t>(size.QuadPart);
  out.handle = mapping;
  return true;
}

void file_map_close(mapped_file& file) {
  if (file.data != nullptr) UnmapViewOfFile(file.data);
  if (file.handle != nullptr) CloseHandle(static_cast<HANDLE>(file.handle));
  file = mapped_file{};
}
