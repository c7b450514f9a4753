#include "knowledge/learn.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "common/alloc.h"
#include "common/output.h"
#include "common/strings.h"
#include "platform/file_open.h"
#include "platform/file_replace.h"

namespace {

// Works as a mask because the entry count is a power of two: 32768 - 1 keeps the low 15 bits.
constexpr std::uint32_t LEARN_MASK = LEARN_ENTRIES - 1;
constexpr int CHECK_SHIFT = 32;
constexpr std::uint64_t CHECK_MASK = 0xFFFF;
constexpr int BYTE_BITS = 8;

// Byte offsets of the fields in a file record.
constexpr int KEY_AT = 0;
// The offsets follow the field widths, 8 + 4 + 2 + 2 + 1 + 7 = 24 bytes, and must change together
// with the record.
constexpr int CHECK_AT = 8;
constexpr int MOVE_AT = 12;
constexpr int VALUE_AT = 14;
constexpr int DEPTH_AT = 16;
constexpr int PADDING_AT = 17;

using record = unsigned char[LEARN_ENTRY_BYTES];

// The learning table and the file the session gave up on.
struct learning {
  learn_entry table[LEARN_ENTRIES];
  // A copy of the refused file's name, or none. It is neither read nor written again, so
  // whatever it holds survives, and the reason is said once.
  char* refused_file = nullptr;
};
learning learned = {};

bool file_refused(const char* name) {
  return learned.refused_file != nullptr && std::strcmp(learned.refused_file, name) == 0;
}

// Says why the file cannot be used and gives it up; learning goes on in the table alone.
__attribute__((format(printf, 2, 3))) void refuse_file(const char* name, const char* format, ...) {
  char reason[OUTPUT_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  uci_send("info string %s; learning goes on without the file \"%s\"", reason, name);
  string_replace_copy(&learned.refused_file, name);
}

// Only the table's own image may be read or replaced: a directory, a FIFO or a device is never
// opened, and a regular file of another size is someone else's data. True when refused.
bool refused_as_no_learn_file(const char* function, const char* name, path_status status) {
  if (status.kind == path_kind::other) {
    refuse_file(name, "%s: not a regular file", function);
    return true;
  }
  if (status.kind == path_kind::missing || status.size == LEARN_FILE_BYTES) return false;
  refuse_file(name, "%s: %s (%llu bytes, not %d)", function,
              status.size < LEARN_FILE_BYTES ? "Broken learn file" : "not a learn file",
              static_cast<unsigned long long>(status.size), LEARN_FILE_BYTES);
  return true;
}

std::uint32_t check_of(hash_key key) {
  return static_cast<std::uint32_t>((key >> CHECK_SHIFT) & CHECK_MASK);
}

learn_entry& entry_of(hash_key key) {
  return learned.table[static_cast<std::uint32_t>(key) & LEARN_MASK];
}

// Shifting bytes out, low one first, makes the file independent of the machine's byte order:
// 0x1234 is written as 34 12.
void put_little(unsigned char* bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(value >> (BYTE_BITS * i));
}

std::uint64_t get_little(const unsigned char* bytes, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << BYTE_BITS) | bytes[i];
  return value;
}

void encode(const learn_entry& e, record& bytes) {
  put_little(bytes + KEY_AT, e.key, sizeof e.key);
  put_little(bytes + CHECK_AT, e.check, sizeof e.check);
  put_little(bytes + MOVE_AT, e.move, sizeof e.move);
  put_little(bytes + VALUE_AT, static_cast<std::uint16_t>(e.value), sizeof e.value);
  bytes[DEPTH_AT] = e.depth;
  std::memcpy(bytes + PADDING_AT, e.padding, sizeof e.padding);
}

void decode(const record& bytes, learn_entry& e) {
  e.key = get_little(bytes + KEY_AT, sizeof e.key);
  e.check = static_cast<std::uint32_t>(get_little(bytes + CHECK_AT, sizeof e.check));
  e.move = static_cast<std::uint16_t>(get_little(bytes + MOVE_AT, sizeof e.move));
  // The narrowing cast brings the sign back: -2 is stored as FE FF, read as 65534 and becomes -2
  // again.
  e.value = static_cast<std::int16_t>(get_little(bytes + VALUE_AT, sizeof e.value));
  e.depth = bytes[DEPTH_AT];
  std::memcpy(e.padding, bytes + PADDING_AT, sizeof e.padding);
}

void clear_entry(learn_entry& e) {
  e.key = 0;
  e.check = 0;
  e.move = MOVE_NONE;
  e.value = 0;
  e.depth = 0;
  e.padding[0] = 0;
}

// The number of whole entries read into the table.
int read_table(std::FILE* file) {
  for (int i = 0; i < LEARN_ENTRIES; ++i) {
    record bytes;
    if (std::fread(bytes, sizeof bytes, 1, file) != 1) return i;
    decode(bytes, learned.table[i]);
  }
  return LEARN_ENTRIES;
}

bool write_table(std::FILE* file) {
  for (const learn_entry& e : learned.table) {
    record bytes;
    encode(e, bytes);
    if (std::fwrite(bytes, sizeof bytes, 1, file) != 1) return false;
  }
  return true;
}

}  // namespace

void learn_clear() { std::memset(learned.table, 0, sizeof learned.table); }

// Guards the transposition table against damaged records: the check must agree with the key, and
// value and depth must be in range.
bool learn_entry_valid(const learn_entry& entry) {
  return entry.check == check_of(entry.key) && entry.value >= -VALUE_MATE &&
         entry.value <= VALUE_MATE && entry.depth <= MAX_DEPTH;
}

void learn_replay(learn_store_fn store) {
  for (learn_entry& e : learned.table) {
    if (e.check == 0) continue;
    if (learn_entry_valid(e)) {
      store(e.key, e.move, e.depth, e.value, e.value, VALUE_NONE);
    } else {
      clear_entry(e);
    }
  }
}

void learn_file_retry() {
  my_free(learned.refused_file);
  learned.refused_file = nullptr;
}

void learn_read(const char* file_name, learn_store_fn store) {
  if (string_names_nothing(file_name) || file_refused(file_name)) return;
  const path_status status = path_status_of(file_name);
  if (status.kind == path_kind::missing) {
    // A missing file starts as the table's image; reading it back would give the table again.
    learn_save(file_name);
    learn_replay(store);
    return;
  }
  if (refused_as_no_learn_file("learn_read()", file_name, status)) return;
  std::FILE* file = file_open_regular_for_reading(file_name);
  if (file == nullptr) {
    refuse_file(file_name, "learn_read(): fopen(): %s", std::strerror(errno));
    return;
  }
  const bool whole = read_table(file) == LEARN_ENTRIES && std::fgetc(file) == EOF;
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!whole || failed) {
    // A part of the file is no learned knowledge.
    learn_clear();
    refuse_file(file_name, "learn_read(): Broken learn file: %s",
                failed ? std::strerror(error) : "its size changed while it was read");
    return;
  }
  if (!closed) refuse_file(file_name, "learn_read(): fclose(): %s", std::strerror(errno));
  learn_replay(store);
}

void learn_save(const char* file_name) {
  if (string_names_nothing(file_name) || file_refused(file_name)) return;
  if (refused_as_no_learn_file("learn_save()", file_name, path_status_of(file_name))) return;
  // Every failed step removes the new file and leaves the old one as it was.
  file_replacement out;
  if (!file_replacement_begin(out, file_name)) {
    refuse_file(file_name, "learn_save(): fopen(): %s", std::strerror(errno));
  } else if (!write_table(out.file)) {
    file_replacement_abandon(out);
    refuse_file(file_name, "learn_save(): Broken learn file: %s", std::strerror(errno));
  } else if (!file_replacement_close(out)) {
    refuse_file(file_name, "learn_save(): fclose(): %s", std::strerror(errno));
  } else if (!file_replacement_install(out, file_name)) {
    refuse_file(file_name, "learn_save(): rename(): %s", std::strerror(errno));
  }
}

// Recurses down the line first and stores on the way back. From depth 8, with moves enough, it
// stores depths 6, 7 and 8; the call at depth 5 returns at once. The value changes sign at each
// ply because the side to move changes. Unless the depth runs out first, pv must end in MOVE_NONE
// or MOVE_NULL.
void learn_store_pv(board& b, int depth, int height, const move* pv, int value,
                    learn_value_fn to_table) {
  if (depth < LEARN_MIN_DEPTH) return;
  const move m = pv[0];
  if (m == MOVE_NONE || m == MOVE_NULL) return;
  undo_info undo;
  make_move(b, m, undo);
  learn_store_pv(b, depth - 1, height + 1, pv + 1, -value, to_table);
  // The move is taken back before b.key is read, so the entry belongs to the position in which m
  // is played.
  unmake_move(b, m, undo);
  // Deeper positions were stored first: the one nearest the root wins a shared slot.
  learn_entry& e = entry_of(b.key);
  e.key = b.key;
  e.move = m;
  e.depth = static_cast<std::uint8_t>(depth);
  e.check = check_of(b.key);
  e.value = static_cast<std::int16_t>(to_table(value, height));
}
