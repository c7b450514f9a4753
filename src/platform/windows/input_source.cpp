// Standard input on Windows is read by a thread of its own, which hands whole lines to the main
// thread. Consoles, Windows pipes, files and (under wine) Unix pipes and terminals answer no one
// readiness test alike: a pipe made on the Unix side cannot be peeked, and a console counts key
// events, not lines. So the main thread never reads the input itself: its pending-input test
// only looks at what the reader thread handed over, and a search never waits in a read.
#include "platform/input_source.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/threads.h"
#include "platform/windows/error_text.h"

namespace {

// What the reader thread hands over, and when. One input per process: standard input.
struct input_hand_over {
  spin_lock lock;
  auto_reset_event filled;   // bytes were handed over, or the input ended
  auto_reset_event emptied;  // the main thread took the bytes
  // Under the lock: whole lines (a longer piece only when one line fills the buffer, and the
  // last bytes at the end of input), then the end, or the error.
  int count;
  bool ended;
  bool failed;
  char bytes[INPUT_BUFFER_SIZE];
};

// The reader thread, what it hands over and what it reads into.
struct input_thread {
  input_hand_over hand_over;
  thread_handle handle;
  bool started;                      // main thread only
  char incoming[INPUT_BUFFER_SIZE];  // the reader thread's own
};

input_thread stdin_thread = {};

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The length of the complete lines at the front of bytes: up to and including the last line
// feed, or all of them when a line fills the whole buffer.
int complete_lines_length(const char* bytes, int count) {
  if (count == INPUT_BUFFER_SIZE) return count;
  for (int i = count; i > 0; --i) {
    if (bytes[i - 1] == '\n') return i;
  }
  return 0;
}

// Waits until the main thread has taken what was handed over before, then hands over the first
// count bytes of incoming.
void hand_over_bytes(int count) {
  if (count == 0) return;
  for (;;) {
    lock_acquire(stdin_thread.hand_over.lock);
    const bool empty = stdin_thread.hand_over.count == 0;
    if (empty) {
      std::memcpy(stdin_thread.hand_over.bytes, stdin_thread.incoming,
                  static_cast<std::size_t>(count));
      stdin_thread.hand_over.count = count;
    }
    lock_release(stdin_thread.hand_over.lock);
    if (empty) break;
    event_wait(stdin_thread.hand_over.emptied);
  }
  event_signal(stdin_thread.hand_over.filled);
}

void hand_over_end(bool failed) {
  lock_acquire(stdin_thread.hand_over.lock);
  stdin_thread.hand_over.ended = true;
  stdin_thread.hand_over.failed = failed;
  lock_release(stdin_thread.hand_over.lock);
  event_signal(stdin_thread.hand_over.filled);
}

// The reader thread: blocking reads until the input ends. A closed pipe reports a broken pipe:
// that is its end, not an error.
void read_input(int fd) {
  const HANDLE handle = handle_of(fd);
  int held = 0;
  for (;;) {
    DWORD got = 0;
    const BOOL read_ok = ReadFile(handle, stdin_thread.incoming + held,
                                  static_cast<DWORD>(INPUT_BUFFER_SIZE - held), &got, nullptr);
    if (!read_ok || got == 0) {
      const DWORD error = read_ok ? ERROR_HANDLE_EOF : GetLastError();
      hand_over_bytes(held);  // a last line without a line feed
      hand_over_end(error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF);
      return;
    }
    held += static_cast<int>(got);
    const int complete = complete_lines_length(stdin_thread.incoming, held);
    hand_over_bytes(complete);
    held -= complete;
    std::memmove(stdin_thread.incoming, stdin_thread.incoming + complete,
                 static_cast<std::size_t>(held));
  }
}

void start_reader(int fd) {
  if (stdin_thread.started) return;
  stdin_thread.started = true;
  event_init(stdin_thread.hand_over.filled);
  event_init(stdin_thread.hand_over.emptied);
  require_success(thread_start(stdin_thread.handle, read_input, fd),
                  "start_reader(): CreateThread()");
}

}  // namespace

bool input_source_refill(input_reader& reader, bool& failed) {
  start_reader(reader.fd);
  reader.start = 0;
  reader.end = 0;
  for (;;) {
    lock_acquire(stdin_thread.hand_over.lock);
    const int count = stdin_thread.hand_over.count;
    std::memcpy(reader.buffer, stdin_thread.hand_over.bytes, static_cast<std::size_t>(count));
    stdin_thread.hand_over.count = 0;
    const bool ended = stdin_thread.hand_over.ended;
    const bool read_failed = stdin_thread.hand_over.failed;
    lock_release(stdin_thread.hand_over.lock);
    if (count > 0) {
      event_signal(stdin_thread.hand_over.emptied);
      reader.end = count;
      return true;
    }
    if (ended) {
      failed = read_failed;
      if (failed) errno = EIO;
      reader.at_end = !failed;
      return false;
    }
    event_wait(stdin_thread.hand_over.filled);
  }
}

bool input_source_ready(input_reader& reader) {
  start_reader(reader.fd);
  lock_acquire(stdin_thread.hand_over.lock);
  const bool ready = stdin_thread.hand_over.count > 0 || stdin_thread.hand_over.ended;
  lock_release(stdin_thread.hand_over.lock);
  return ready;
}
