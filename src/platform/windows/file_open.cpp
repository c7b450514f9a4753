#include "platform/file_open.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "platform/windows/error_text.h"
#include "platform/windows/wide_path.h"

namespace {

constexpr DWORD NOT_A_FILE = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
// What the C library's fopen lets other processes do with a file it holds.
constexpr DWORD FOPEN_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD ANY_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What the path opens as (FILE_TYPE_DISK for a file on a disk); FILE_TYPE_UNKNOWN when it does
// not open. Reserved names such as "CON" or "NUL" pass the attribute test or have no attributes
// at all: the handle tells.
DWORD opened_type(const wchar_t* path) {
  const HANDLE file =
      CreateFileW(path, 0, ANY_SHARING, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FILE_TYPE_UNKNOWN;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type;
}

path_status status_of(const wchar_t* path) {
  if (in_device_namespace(path)) return {path_kind::other, 0};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const bool has_attributes = GetFileAttributesExW(path, GetFileExInfoStandard, &data) != 0;
  if (has_attributes && (data.dwFileAttributes & NOT_A_FILE) != 0) return {path_kind::other, 0};
  const DWORD type = opened_type(path);
  if (!has_attributes) {
    return {type == FILE_TYPE_UNKNOWN ? path_kind::missing : path_kind::other, 0};
  }
  if (type != FILE_TYPE_DISK) return {path_kind::other, 0};
  constexpr int HIGH_SHIFT = 32;
  const std::uint64_t size =
      static_cast<std::uint64_t>(data.nFileSizeHigh) << HIGH_SHIFT | data.nFileSizeLow;
  return {path_kind::regular, size};
}

// The handle of the file on a disk that the path opens as; INVALID_HANDLE_VALUE (errno set) when
// it does not open or opens as something else, which is closed at once.
HANDLE open_on_disk(const wchar_t* path, DWORD access, DWORD sharing, DWORD disposition,
                    DWORD flags) {
  const HANDLE file = CreateFileW(path, access, sharing, nullptr, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = last_error_code();
    return INVALID_HANDLE_VALUE;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    errno = EACCES;
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// A C stream through the handle, which it then owns; nullptr (the handle closed) when the C
// library refuses it.
std::FILE* stream_of(HANDLE file, int flags, const char* mode) {
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), flags);
  if (fd < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, mode);
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace

path_status path_status_of(const char* path) {
  const wchar_t* wide = wide_path(path);
  if (wide == nullptr) return {path_kind::missing, 0};
  return status_of(wide);
}

std::FILE* file_open_regular_for_reading(const char* path) {
  const wchar_t* wide = wide_path(path);
  if (wide == nullptr) return nullptr;
  // No FIFO lives among the files of a disk here: pipes have their own namespace.
  if (status_of(wide).kind != path_kind::regular) return nullptr;
  const HANDLE file = open_on_disk(wide, GENERIC_READ, FOPEN_SHARING, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS);
  return stream_of(file, _O_RDONLY | _O_BINARY, "rb");
}

std::FILE* file_open_regular_for_appending(const char* path) {
  const wchar_t* wide = wide_path(path);
  if (wide == nullptr || in_device_namespace(wide)) return nullptr;
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & NOT_A_FILE) != 0) return nullptr;
  const HANDLE file =
      open_on_disk(wide, GENERIC_WRITE, ANY_SHARING, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  return stream_of(file, _O_APPEND | _O_TEXT, "a");
}
