#include "platform/input_source.h"

#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/windows/error_text.h"

namespace {

HANDLE handle_of(const input_reader& reader) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(reader.fd));
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// A console delivers window and mouse events too; only key events can make a line, so the others
// are switched off once and what is already queued is dropped.
void console_quiet_events(HANDLE handle) {
  static bool done = false;
  if (done) return;
  done = true;
  DWORD mode = 0;
  require_success(GetConsoleMode(handle, &mode), "input_source_ready(): GetConsoleMode()");
  require_success(
      SetConsoleMode(handle, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT)),
      "input_source_ready(): SetConsoleMode()");
  require_success(FlushConsoleInputBuffer(handle),
                  "input_source_ready(): FlushConsoleInputBuffer()");
}

}  // namespace

// A closed pipe reports a broken pipe: that is its end, not an error.
bool input_source_refill(input_reader& reader, bool& failed) {
  reader.start = 0;
  reader.end = 0;
  DWORD got = 0;
  const BOOL read_ok =
      ReadFile(handle_of(reader), reader.buffer, sizeof reader.buffer, &got, nullptr);
  if (read_ok && got > 0) {
    reader.end = static_cast<int>(got);
    return true;
  }
  const DWORD error = read_ok ? ERROR_HANDLE_EOF : GetLastError();
  failed = error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF;
  if (failed) errno = EIO;
  reader.at_end = !failed;
  return false;
}

bool input_source_ready(input_reader& reader) {
  const HANDLE handle = handle_of(reader);
  if (is_console(handle)) {
    console_quiet_events(handle);
    // A key press and its release are two events: more than one means a key was typed.
    DWORD events = 0;
    require_success(GetNumberOfConsoleInputEvents(handle, &events),
                    "input_source_ready(): GetNumberOfConsoleInputEvents()");
    return events > 1;
  }
  // A pipe; for a file the peek fails, and a file never blocks. A broken pipe fails it too: the
  // read that follows meets the end (or the error, and reports it).
  DWORD available = 0;
  if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) return true;
  return available > 0;
}
