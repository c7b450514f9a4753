// The entry points of a Nalimov-style tablebase access library, as the engine calls them. The
// engine loads such a library at start-up; tools/egtb builds one backed by Gaviota tables.
#pragma once

#include <cstdint>

inline constexpr int EGTB_COUNTERS = 10;      // white P N B R Q, then black P N B R Q
inline constexpr int EGTB_SQUARE_SLOTS = 16;  // 3 per kind (P N B R Q), then the king
inline constexpr int EGTB_KING_SLOT = 15;
inline constexpr int EGTB_SLOTS_PER_KIND = 3;
inline constexpr int EGTB_KINDS = 5;  // pawn, knight, bishop, rook, queen
inline constexpr int EGTB_NO_EN_PASSANT = 127;
inline constexpr int EGTB_NO_ANSWER = 32767;  // the value of a position the library cannot tell

extern "C" {
// Position index from (first side's squares, second side's squares, en-passant square, invert):
// with invert 1 the table holds the material with the colours exchanged, the first list holds
// Black's men and the second White's.
using egtb_index_function = std::uint64_t (*)(int* first, int* second, int en_passant, int invert);

using egtb_initialize = int (*)(char* directories);  // number of men of the largest table, 0 none
using egtb_set_cache = int (*)(void* buffer, unsigned int bytes);
// Identifier of the table for these counters: > 0 as they stand, < 0 with colours exchanged, 0
// none.
using egtb_find_table = int (*)(int* counters);
using egtb_registered = int (*)(int table, int side);
using egtb_index_for = egtb_index_function (*)(int table, int side);
// Stored value: EGTB_NO_ANSWER, 0 draw, > 0 win for the side to move, < 0 loss; a larger magnitude
// is a shorter distance to mate.
using egtb_probe_table = int (*)(int table, int side, std::uint64_t index);
using egtb_close_files = void (*)();
using egtb_read_table = int (*)(int table, int side, unsigned char* memory);
using egtb_map_table = int (*)(int table, int side);
}
