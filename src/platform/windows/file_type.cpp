#include "platform/file_type.h"

#include <windows.h>

namespace {

constexpr int WIDE_PATH_SIZE = 32768;  // the longest path the wide calls take
constexpr DWORD NOT_A_FILE = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

}  // namespace

bool file_is_regular(const char* path) {
  // The name in the code page fopen reads it in.
  static wchar_t wide[WIDE_PATH_SIZE];
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, WIDE_PATH_SIZE) == 0) return false;
  const DWORD attributes = GetFileAttributesW(wide);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & NOT_A_FILE) == 0;
}
