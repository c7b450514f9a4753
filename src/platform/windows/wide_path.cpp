#include "platform/windows/wide_path.h"

#include <windows.h>

#include <cerrno>

namespace {

constexpr int WIDE_PATH_SIZE = 32768;  // the longest path the wide calls take

// A slot's buffer is made on the thread's first use of it: most threads only write the log.
wchar_t* buffer_of(wide_slot slot) {
  thread_local wchar_t first[WIDE_PATH_SIZE];
  thread_local wchar_t second[WIDE_PATH_SIZE];
  return slot == wide_slot::first ? first : second;
}

bool converts(UINT code_page, DWORD flags, const char* path, wchar_t* wide) {
  return MultiByteToWideChar(code_page, flags, path, -1, wide, WIDE_PATH_SIZE) != 0;
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

const wchar_t* wide_path(const char* path, wide_slot slot) {
  wchar_t* wide = buffer_of(slot);
  if (converts(CP_UTF8, MB_ERR_INVALID_CHARS, path, wide) || converts(CP_ACP, 0, path, wide))
    return wide;
  errno = ENAMETOOLONG;
  return nullptr;
}

bool in_device_namespace(const wchar_t* path) {
  return is_separator(path[0]) && is_separator(path[1]) && path[2] == L'.' && is_separator(path[3]);
}
