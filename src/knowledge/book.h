// The opening book: a read-only file of big-endian 16-byte entries sorted by position key, read
// again at every lookup (nothing is kept in memory but the open file and its entry count).
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/types.h"

inline constexpr int BOOK_ENTRY_BYTES = 16;

struct book_entry {
  std::uint64_t key;     // the board's key of the position
  std::uint16_t move;    // destination bits 0-5, origin 6-11, promotion piece 12-14
  std::uint16_t weight;  // frequency weight
  std::uint16_t learn_high;
  std::uint16_t learn_low;
};

// Opens the book; false, and no book, for a name naming nothing or anything but a regular file
// that can be read (a directory or a FIFO is no book, and is never opened). A file whose size
// cannot be had is said ("info string Book NAME: book_open(): ftell(): ...") and is no book.
bool book_open(const char* file_name);
// A book file is open (it may still hold no entries).
bool book_is_open();
void book_release();
std::int64_t book_entry_count();
// Reads entry `index` (below book_entry_count()) from the file. False when the file fails the
// read (it may have shrunk since it was opened): the first failure of a lookup is said as
// "info string Book NAME: read_integer(): fgetc(): EOF reached" (or the seek's or the system's
// words).
bool read_entry(book_entry& entry, std::int64_t index);
// Index of the first entry with this key, or book_entry_count() when the key is absent or a
// read failed.
std::int64_t book_find_first(hash_key key);
// A legal move of the position chosen from the book under "BookMode", or MOVE_NONE (always in a
// position whose castling rooks or kings are not on the squares of standard chess, and after a
// failed read, which this lookup says once; the book stays open for the next one).
move book_choose_move(board& b);
