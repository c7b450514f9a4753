/*
 * Turns the calling thread's last Windows error into text, an errno value or a fatal exit. Each
 * way reads GetLastError, so it must run right after the failed call, before another system call
 * replaces the code.
 */
#include "platform/windows/error_text.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "common/output.h"

namespace {

constexpr int ERROR_TEXT_SIZE = 256;

}  // namespace

const char* last_error_text() {
  thread_local char error_text[ERROR_TEXT_SIZE];  // each thread says its own errors
  const DWORD code = GetLastError();
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, error_text, ERROR_TEXT_SIZE, nullptr);
  // Without a system text the number is given, so code 1234 reads "error 1234".
  if (length == 0) {
    std::snprintf(error_text, ERROR_TEXT_SIZE, "error %lu", static_cast<unsigned long>(code));
    return error_text;
  }
  // The system's text ends in a line break of its own.
  DWORD end = length;
  while (end > 0 && (error_text[end - 1] == '\n' || error_text[end - 1] == '\r')) --end;
  error_text[end] = '\0';
  return error_text;
}

void require_success(bool succeeded, const char* calls) {
  if (!succeeded) fatal_error("%s: %s\n", calls, last_error_text());
}

int last_error_code() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    // Codes not listed above, a sharing violation among them, come out as EACCES.
    default:
      return EACCES;
  }
}
