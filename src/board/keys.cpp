/*
 * Builds the position, pawn and material keys from the board's lists and counts by XORing
 * random-table entries. XOR makes the list order irrelevant, so these full rebuilds can be
 * compared with the keys that make_move updates step by step. The material key can also be built
 * from a plain vector of counts.
 */
#include "board/keys.h"

namespace {

hash_key list_key(const board& b, const int* list) {
  hash_key k = 0;
  for (; *list != 0; ++list) k ^= piece_square_key(b.squares[*list], *list);
  return k;
}

hash_key counts_key(const int* kind_counts) {
  hash_key k = 0;
  for (int p = 0; p < PIECE_KINDS; ++p) {
    // Entries 0 to count - 1 go in, so a third knight adds entry 2 alone.
    for (int i = 0; i < kind_counts[p]; ++i) k ^= material_key_entry(p, i);
  }
  return k;
}

}  // namespace

hash_key compute_key(const board& b) {
  hash_key k = 0;
  for (colour c = WHITE; c <= BLACK; ++c)
    k ^= list_key(b, b.piece_list[c]) ^ list_key(b, b.pawn_list[c]);
  k ^= castle_keys[b.castle_flags & 15];
  if (b.ep_square != 0) k ^= en_passant_key(b.ep_square);
  if (b.side_to_move == WHITE) k ^= random_table[RANDOM_TURN];
  return k;
}

hash_key compute_pawn_key(const board& b) {
  return list_key(b, b.pawn_list[WHITE]) ^ list_key(b, b.pawn_list[BLACK]);
}

hash_key compute_material_key(const board& b) { return counts_key(b.kind_count); }

hash_key tb_material_key(const int* counts, bool swap) {
  // Vector slots 1..6 are P N B R Q K of one colour, 9..14 of the other.
  const int white_base = swap ? 9 : 1;
  const int black_base = swap ? 1 : 9;
  int kind_counts[PIECE_KINDS];
  for (int kind = 0; kind < 6; ++kind) {
    kind_counts[2 * kind] = counts[white_base + kind];
    kind_counts[2 * kind + 1] = counts[black_base + kind];
  }
  return counts_key(kind_counts);
}
