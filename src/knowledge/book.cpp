#include "knowledge/book.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/move.h"
#include "board/movegen.h"
#include "common/alloc.h"
#include "common/options.h"
#include "common/output.h"
#include "common/random.h"
#include "common/strings.h"
#include "platform/file_open.h"

namespace {

constexpr int BYTE_BITS = 8;
constexpr int KEY_BYTES = 8;
constexpr int FIELD_BYTES = 2;
constexpr unsigned SQUARES_MASK = 0xFFF;  // origin and destination: what the move codes share
constexpr int FILE_MASK = 7;
constexpr int FILE_A = 0;
constexpr int FILE_G = 6;
constexpr int FILE_H = 7;
constexpr int ORIGIN_SHIFT = 6;
constexpr int SCORE_LIMIT = 0x7FFFFFFF;

enum class book_mode { normal, tournament, random };

// The open book: none while file is null.
struct open_book {
  std::FILE* file = nullptr;
  std::int64_t entry_count = 0;
  char* name = nullptr;  // as the book was opened, for the messages
  // A lookup stops at its first failed read (the file may have shrunk since it was opened, or the
  // system fails a read) and then finds no move; the failure is said once per lookup.
  bool read_failed = false;
};
open_book book;

bool fail_read(const char* problem, const char* detail = "") {
  if (!book.read_failed) uci_send("info string Book %s: %s%s", book.name, problem, detail);
  book.read_failed = true;
  return false;
}

bool read_integer(int bytes, std::uint64_t& result) {
  result = 0;
  for (int i = 0; i < bytes; ++i) {
    const int c = std::fgetc(book.file);
    if (c == EOF) {
      if (std::ferror(book.file))
        return fail_read("read_integer(): fgetc(): ", std::strerror(errno));
      return fail_read("read_integer(): fgetc(): EOF reached");
    }
    result = (result << BYTE_BITS) | static_cast<unsigned>(c);
  }
  return true;
}

template <typename field>
bool read_field(int bytes, field& value) {
  std::uint64_t read = 0;
  if (!read_integer(bytes, read)) return false;
  value = static_cast<field>(read);
  return true;
}

// The key of entry `index`; 0 after a failed read (book.read_failed tells).
std::uint64_t key_at(std::int64_t index) {
  book_entry entry{};
  read_entry(entry, index);
  return entry.key;
}

// The open book turned out unusable: said, and no book.
bool open_failed(const char* problem) {
  fail_read(problem, std::strerror(errno));
  book_release();
  return false;
}

book_mode mode_from_options() {
  const char* text = option_text(option_id::book_mode);
  if (string_equal_nocase(text, "Tournament")) return book_mode::tournament;
  if (string_equal_nocase(text, "Random")) return book_mode::random;
  return book_mode::normal;
}

// The book move code of the entry chosen among the position's entries, 0 for none.
unsigned choose_entry(hash_key key, book_mode mode) {
  unsigned best = 0;
  int score = 0;
  for (std::int64_t index = book_find_first(key); index < book.entry_count; ++index) {
    book_entry entry;
    if (!read_entry(entry, index) || entry.key != key) break;
    const int weight = entry.weight;
    // A crafted file could pile up weights past the int range: the walk ends there.
    if (score > SCORE_LIMIT - weight) break;
    switch (mode) {
      case book_mode::normal:
        score += weight;
        if (random_below(score) < weight) best = entry.move;
        break;
      case book_mode::tournament:
        if (weight > score) {
          best = entry.move;
          score = weight;
        }
        break;
      case book_mode::random:
        score += random_below(weight);
        if (random_below(score) < weight) best = entry.move;
        break;
    }
  }
  return book.read_failed ? 0 : best;
}

// Castling is coded as the king taking its own rook: e1h1, e1a1, e8h8, e8a8.
unsigned castle_code(move m) {
  // With e1 as 4 and g1 as 6, the corner is 7 and the code 4 * 64 + 7 = 263.
  const int to = move_to_index(m);
  const int corner_file = (to & FILE_MASK) == FILE_G ? FILE_H : FILE_A;
  const int corner = (to & ~FILE_MASK) | corner_file;
  return static_cast<unsigned>((move_from_index(m) << ORIGIN_SHIFT) | corner);
}

// A promotion code carries bits above the squares, so it matches no move.
bool move_matches_code(move m, unsigned code) {
  if ((m & SQUARES_MASK) == code) return true;
  return move_is_castle(m) && castle_code(m) == code;
}

}  // namespace

bool book_open(const char* file_name) {
  book_release();
  // Only a regular file is a book: a FIFO would block the open, a directory fail the first read.
  if (string_names_nothing(file_name)) return false;
  book.file = file_open_regular_for_reading(file_name);
  if (book.file == nullptr) return false;
  string_replace_copy(&book.name, file_name);
  book.read_failed = false;
  if (std::fseek(book.file, 0, SEEK_END) != 0) return open_failed("book_open(): fseek(): ");
  const long size = std::ftell(book.file);
  if (size < 0) return open_failed("book_open(): ftell(): ");
  book.entry_count = size / BOOK_ENTRY_BYTES;  // a trailing partial entry is ignored
  return true;
}

bool book_is_open() { return book.file != nullptr; }

void book_release() {
  if (book.file != nullptr) std::fclose(book.file);
  book.file = nullptr;
  book.entry_count = 0;
  my_free(book.name);
  book.name = nullptr;
}

std::int64_t book_entry_count() { return book.entry_count; }

bool read_entry(book_entry& entry, std::int64_t index) {
  std::clearerr(book.file);  // an earlier lookup's failure is not this one's
  if (std::fseek(book.file, static_cast<long>(index * BOOK_ENTRY_BYTES), SEEK_SET) != 0)
    return fail_read("read_entry(): fseek(): ", std::strerror(errno));
  return read_field(KEY_BYTES, entry.key) && read_field(FIELD_BYTES, entry.move) &&
         read_field(FIELD_BYTES, entry.weight) && read_field(FIELD_BYTES, entry.learn_high) &&
         read_field(FIELD_BYTES, entry.learn_low);
}

std::int64_t book_find_first(hash_key key) {
  if (book.entry_count == 0) return book.entry_count;
  std::int64_t low = 0, high = book.entry_count - 1;
  while (low < high) {
    const std::int64_t middle = (low + high) / 2;
    const std::uint64_t middle_key = key_at(middle);
    if (book.read_failed) return book.entry_count;
    if (key <= middle_key) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return key_at(low) == key && !book.read_failed ? low : book.entry_count;
}

move book_choose_move(board& b) {
  if (book.file == nullptr || book.entry_count == 0) return MOVE_NONE;
  // The book is of standard chess: a Chess960 position with castling rooks elsewhere may share
  // a book key but not its castling moves.
  if (!castling_is_standard(b)) return MOVE_NONE;
  book.read_failed = false;
  const unsigned code = choose_entry(b.key, mode_from_options());
  if (code == 0) return MOVE_NONE;
  move_list list;
  generate_legal_moves(list, b);
  for (int i = 0; i < list.size; ++i) {
    if (move_matches_code(list.moves[i], code)) return list.moves[i];
  }
  return MOVE_NONE;
}
