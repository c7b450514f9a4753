#include "platform/file_type.h"

#include <windows.h>

namespace {

constexpr int WIDE_PATH_SIZE = 32768;  // the longest path the wide calls take
constexpr DWORD NOT_A_FILE = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\.\NAME": pipes, consoles and other devices, never a file on a disk.
bool in_device_namespace(const wchar_t* path) {
  return is_separator(path[0]) && is_separator(path[1]) && path[2] == L'.' && is_separator(path[3]);
}

// Reserved names such as "CON" or "NUL" pass the attribute test: the handle tells.
bool on_a_disk(const wchar_t* path) {
  const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  return disk;
}

}  // namespace

bool file_is_regular(const char* path) {
  // The name in the code page fopen reads it in.
  static wchar_t wide[WIDE_PATH_SIZE];
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, WIDE_PATH_SIZE) == 0) return false;
  if (in_device_namespace(wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & NOT_A_FILE) == 0 && on_a_disk(wide);
}
