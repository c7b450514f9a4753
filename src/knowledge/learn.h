// The learning table: results of earlier searches along their best lines, kept across games in
// the learning file and fed into the transposition table before every search.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/types.h"

inline constexpr int LEARN_ENTRIES = 32768;
inline constexpr int LEARN_ENTRY_BYTES = 24;
inline constexpr int LEARN_FILE_BYTES = LEARN_ENTRIES * LEARN_ENTRY_BYTES;  // 786432
inline constexpr int LEARN_MIN_DEPTH = 6;  // shallower results are not worth keeping

// The file holds these records in index order, little-endian, 24 bytes each.
struct learn_entry {
  std::uint64_t key;
  std::uint32_t check;  // bits 32-47 of the key; 0 marks an empty entry
  std::uint16_t move;
  std::int16_t value;  // transposition-table form (mate scores relative to the position)
  std::uint8_t depth;
  std::uint8_t padding[7];  // kept as read, zero in a cleared table
};
static_assert(sizeof(learn_entry) == LEARN_ENTRY_BYTES);

// Where replayed entries go: the transposition table's store (key, move, depth, lower bound,
// upper bound, static evaluation).
using learn_store_fn = void (*)(hash_key key, move best_move, int depth, int min_value,
                                int max_value, int eval);
// A search value at a height turned into the table's form.
using learn_value_fn = int (*)(int value, int height);

void learn_clear();

// The file never ends, blocks or destroys anything: a file that cannot be used (not a regular
// file, not 786432 bytes, or an open, read, write, close or rename that fails) is named in an
// "info string" with the reason, left as it is, and given up for the session; learning goes on
// in the table alone. A name naming nothing means no file.
//
// Loads the file (creating it from the current table when missing) and replays it.
void learn_read(const char* file_name, learn_store_fn store);
// Writes the whole table to a new file beside the old one and renames it over it.
void learn_save(const char* file_name);
// The file given up on is tried again (and a failure said again) at the next read or save.
void learn_file_retry();
bool learn_entry_valid(const learn_entry& entry);
// Stores every valid entry as an exact result; clears the invalid ones.
void learn_replay(learn_store_fn store);
// Stores the positions along pv (value from the view of b's side to move), deepest first, while
// the remaining depth is at least LEARN_MIN_DEPTH.
void learn_store_pv(board& b, int depth, int height, const move* pv, int value,
                    learn_value_fn to_table);
