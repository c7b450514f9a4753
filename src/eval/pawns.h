// Pawn structure: rank-set tables, the cached pawn entry and its computation.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/weights.h"  // evaluation.weights.pawn scales the entry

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

namespace pawn_tables_detail {

inline constexpr int RANK_BITS = 8;
inline constexpr int FULL_SET = 0xFF;

constexpr int lowest_rank(int set) {
  for (int i = 0; i < RANK_BITS; ++i)
    if (set & (1 << i)) return i + RANK_INDEX_FIRST;
  return RANK_INDEX_LAST;
}

constexpr int highest_rank(int set) {
  for (int i = RANK_BITS - 1; i >= 0; --i)
    if (set & (1 << i)) return i + RANK_INDEX_FIRST;
  return RANK_INDEX_FIRST;
}

constexpr int reversed(int set) {
  int out = 0;
  for (int i = 0; i < RANK_BITS; ++i)
    if (set & (1 << i)) out |= 1 << (RANK_BITS - 1 - i);
  return out;
}

constexpr pawn_bit_table_set build_pawn_bit_tables() {
  pawn_bit_table_set t{};
  for (int r = RANK_INDEX_FIRST; r <= RANK_INDEX_LAST; ++r) t.eq[r] = 1 << (r - RANK_INDEX_FIRST);
  auto eq_or_zero = [&t](int r) { return r >= 0 && r < 16 ? t.eq[r] : 0; };
  for (int r = RANK_INDEX_FIRST; r <= RANK_INDEX_LAST; ++r) {
    t.lt[r] = t.eq[r] - 1;
    t.le[r] = (t.eq[r] << 1) - 1;
    t.gt[r] = FULL_SET & ~t.le[r];
    t.ge[r] = FULL_SET & ~t.lt[r];
    t.next1[r] = eq_or_zero(r + 1);
    t.next2[r] = t.next1[r] | eq_or_zero(r + 2);
    t.next3[r] = t.next2[r] | eq_or_zero(r + 3);
    t.prev1[r] = eq_or_zero(r - 1);
    t.prev2[r] = t.prev1[r] | eq_or_zero(r - 2);
    t.prev3[r] = t.prev2[r] | eq_or_zero(r - 3);
  }
  for (int set = 0; set < RANK_SETS; ++set) {
    t.first[set] = lowest_rank(set);
    t.last[set] = highest_rank(set);
    t.count[set] = __builtin_popcount(static_cast<unsigned>(set));
    t.rev[set] = reversed(set);
  }
  return t;
}

}  // namespace pawn_tables_detail

inline constexpr pawn_bit_table_set pawn_bit_tables = pawn_tables_detail::build_pawn_bit_tables();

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

// All fields but the tag, from the board's pawn_ranks and evaluation.weights.pawn.
pawn_entry pawn_compute(const board& b);

// c's pawns guard the square (file f, relative rank index r) at least as often as the
// opponent's pawns attack it.
bool pawn_square_safe(const board& b, colour c, int f, int r);
