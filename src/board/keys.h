// Zobrist keys of the book format: position key, pawn key and material key.
#pragma once

#include "board/board.h"
#include "board/types.h"

inline constexpr int RANDOM_TABLE_SIZE = 781;
inline constexpr int RANDOM_PIECE = 0;         // 64 * (piece_index ^ 1) + 64-square index
inline constexpr int RANDOM_CASTLE = 768;      // K, Q, k, q
inline constexpr int RANDOM_EN_PASSANT = 772;  // file a..h
inline constexpr int RANDOM_TURN = 780;        // white to move

extern const hash_key random_table[RANDOM_TABLE_SIZE];
extern hash_key castle_keys[16];

// Entry of a piece (code) on a 64-square index.
inline hash_key piece_index_key(piece p, int index64) {
  return random_table[RANDOM_PIECE + 64 * (piece_index[p] ^ 1) + index64];
}
// Entry of a piece (code) on a mailbox square.
inline hash_key piece_square_key(piece p, square sq) { return piece_index_key(p, index64_of[sq]); }
// Material-key entry of the (n+1)-th piece of piece_index p.
inline hash_key material_key_entry(int p_index, int n) { return random_table[16 * p_index + n]; }
// En-passant entry for an en-passant square (addressed by its file).
inline hash_key en_passant_key(square sq) {
  return random_table[RANDOM_EN_PASSANT + file_of(sq) - FILE_A];
}

hash_key compute_castle_key(int flags);
hash_key compute_key(const board& b);
hash_key compute_pawn_key(const board& b);
hash_key compute_material_key(const board& b);
// counts[16]: slots 1..6 white P N B R Q K, slots 9..14 the same for black; swap exchanges colours.
hash_key tb_material_key(const int* counts, bool swap);
