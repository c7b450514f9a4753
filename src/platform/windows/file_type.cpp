#include "platform/file_type.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

namespace {

constexpr int WIDE_PATH_SIZE = 32768;  // the longest path the wide calls take
constexpr DWORD NOT_A_FILE = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

// The name in the code page fopen reads it in, in a buffer of the calling thread (the log is
// written from any thread).
const wchar_t* widened(const char* path) {
  thread_local wchar_t wide[WIDE_PATH_SIZE];
  return MultiByteToWideChar(CP_ACP, 0, path, -1, wide, WIDE_PATH_SIZE) == 0 ? nullptr : wide;
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\.\NAME": pipes, consoles and other devices, never a file on a disk.
bool in_device_namespace(const wchar_t* path) {
  return is_separator(path[0]) && is_separator(path[1]) && path[2] == L'.' && is_separator(path[3]);
}

// What the path opens as (FILE_TYPE_DISK for a file on a disk); FILE_TYPE_UNKNOWN when it does
// not open. Reserved names such as "CON" or "NUL" pass the attribute test or have no attributes
// at all: the handle tells.
DWORD opened_type(const wchar_t* path) {
  const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FILE_TYPE_UNKNOWN;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type;
}

// A text stream appending through the handle, which it then owns; nullptr (the handle closed)
// when the C library refuses it.
std::FILE* appending_stream(HANDLE file) {
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_APPEND | _O_TEXT);
  if (fd < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "a");
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace

path_status path_status_of(const char* path) {
  const wchar_t* wide = widened(path);
  if (wide == nullptr) return {path_kind::missing, 0};
  if (in_device_namespace(wide)) return {path_kind::other, 0};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const bool has_attributes = GetFileAttributesExW(wide, GetFileExInfoStandard, &data) != 0;
  if (has_attributes && (data.dwFileAttributes & NOT_A_FILE) != 0) return {path_kind::other, 0};
  const DWORD type = opened_type(wide);
  if (!has_attributes) {
    return {type == FILE_TYPE_UNKNOWN ? path_kind::missing : path_kind::other, 0};
  }
  if (type != FILE_TYPE_DISK) return {path_kind::other, 0};
  constexpr int HIGH_SHIFT = 32;
  const std::uint64_t size =
      static_cast<std::uint64_t>(data.nFileSizeHigh) << HIGH_SHIFT | data.nFileSizeLow;
  return {path_kind::regular, size};
}

std::FILE* file_open_regular_for_reading(const char* path) {
  // No FIFO lives among the files of a disk here: pipes have their own namespace.
  return file_is_regular(path) ? std::fopen(path, "rb") : nullptr;
}

std::FILE* file_open_regular_for_appending(const char* path) {
  const wchar_t* wide = widened(path);
  if (wide == nullptr || in_device_namespace(wide)) return nullptr;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & NOT_A_FILE) != 0) return nullptr;
  const HANDLE file =
      CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return nullptr;
  }
  return appending_stream(file);
}
