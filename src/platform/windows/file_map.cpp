#include "platform/file_map.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int WIDE_PATH_SIZE = 32768;  // the longest path the wide calls take

// The name as UTF-8 or else in the code page fopen reads it in, in a buffer of the calling
// thread; nullptr when it converts in neither.
const wchar_t* widened(const char* path) {
  thread_local wchar_t wide[WIDE_PATH_SIZE];
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, WIDE_PATH_SIZE) != 0 ||
      MultiByteToWideChar(CP_ACP, 0, path, -1, wide, WIDE_PATH_SIZE) != 0)
    return wide;
  return nullptr;
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\.\NAME": pipes and other devices; opening a pipe would connect to its server.
bool in_device_namespace(const wchar_t* path) {
  return is_separator(path[0]) && is_separator(path[1]) && path[2] == L'.' && is_separator(path[3]);
}

map_outcome refuse_view(char (&reason)[MAP_REASON_SIZE], const char* path, DWORD error) {
  std::snprintf(reason, sizeof reason, "MapViewOfFile() failed, name = %s, error = %lu.", path,
                static_cast<unsigned long>(error));
  return map_outcome::unmappable;
}

}  // namespace

map_outcome file_map_open(const char* path, mapped_file& out, char (&reason)[MAP_REASON_SIZE]) {
  out = mapped_file{};
  reason[0] = '\0';
  const wchar_t* wide = widened(path);
  if (wide == nullptr || in_device_namespace(wide)) return map_outcome::no_file;
  const HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return map_outcome::no_file;
  LARGE_INTEGER size;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return map_outcome::no_file;
  }
  if (size.QuadPart == 0) {
    CloseHandle(file);
    return map_outcome::mapped;
  }
  if constexpr (sizeof(std::size_t) < sizeof(size.QuadPart)) {
    // A 32-bit build cannot view a file past its address space.
    if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) {
      CloseHandle(file);
      return refuse_view(reason, path, ERROR_NOT_ENOUGH_MEMORY);
    }
  }
  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (mapping == nullptr) {
    std::snprintf(reason, sizeof reason, "CreateFileMapping() failed.");
    return map_outcome::unmappable;
  }
  void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (data == nullptr) {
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
