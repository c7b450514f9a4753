// Pawn structure: rank-set tables, the cached pawn entry and its computation.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/weights.h"  // term_weights.pawn scales the entry

// Rank indexes are relative (4 = own first rank .. 11 = own eighth rank); a rank set holds rank
// index r as bit r - 4. The same eq table gives the bit of a mailbox file.
inline constexpr int RANK_INDEX_FIRST = RANK_1;
inline constexpr int RANK_INDEX_LAST = RANK_8;
inline constexpr int RANK_SETS = 256;

struct pawn_bit_table_set {
  int eq[16];
  int lt[16], le[16], gt[16], ge[16];
  int next1[16], next2[16], next3[16];
  int prev1[16], prev2[16], prev3[16];
  int first[RANK_SETS];  // lowest rank index present, 11 when empty
  int last[RANK_SETS];   // highest rank index present, 4 when empty
  int count[RANK_SETS];
  int rev[RANK_SETS];  // the opponent's relative ranks turned into one's own
};
extern pawn_bit_table_set pawn_bit_tables;

// Built once at start-up, before any board is set up.
void pawn_bit_tables_init();

// pawn_flags bits.
inline constexpr std::uint8_t PAWN_ON_SEVENTH = 2;
inline constexpr std::uint8_t PAWNS_ON_ONE_FILE = 4;  // one file, no enemy pawn beside in front

// 16 bytes, cached per thread; begins with the tag (high half of the pawn key).
struct pawn_entry {
  std::uint32_t tag;
  std::int16_t opening;  // White's view
  std::int16_t endgame;
  std::uint8_t pawn_flags[COLOURS];
  std::uint8_t passed_files[COLOURS];  // bit f - 4 for a passed pawn on mailbox file f
  // The king safety's last shelter of each side with these pawns (0: none kept) and what else it
  // depends on: the king's 64-square index and, above it, the side's two castling rights.
  std::uint8_t shelter_key[COLOURS];
  std::uint8_t shelter[COLOURS];
};
static_assert(sizeof(pawn_entry) == 16, "pawn_entry is 16 bytes");

// Passer rank factor by relative rank 1..8 (index 0..7); shared with the passed-pawn terms.
inline constexpr int PASSER_RANK_FACTOR[8] = {0, 0, 0, 26, 77, 154, 256, 0};

// All fields but the tag, from the board's pawn_ranks and term_weights.pawn.
pawn_entry pawn_compute(const board& b);

// c's pawns guard the square (file f, relative rank index r) at least as often as the
// opponent's pawns attack it.
bool pawn_square_safe(const board& b, colour c, int f, int r);
