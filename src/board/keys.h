// Zobrist keys of the book format: position key, pawn key and material key.
#pragma once

#include <array>

#include "board/board.h"
#include "board/random_table.h"
#include "board/types.h"

constexpr hash_key compute_castle_key(int flags) {
  hash_key k = 0;
  for (int bit = 0; bit < 4; ++bit) {
    if (flags & (1 << bit)) k ^= random_table[RANDOM_CASTLE + bit];
  }
  return k;
}

namespace keys_detail {

constexpr std::array<hash_key, 16> build_castle_keys() {
  std::array<hash_key, 16> keys{};
  for (int flags = 0; flags < 16; ++flags) keys[flags] = compute_castle_key(flags);
  return keys;
}

}  // namespace keys_detail

// [castle_flags]: the key of the rights held.
inline constexpr auto castle_keys = keys_detail::build_castle_keys();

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

hash_key compute_key(const board& b);
hash_key compute_pawn_key(const board& b);
hash_key compute_material_key(const board& b);
// counts[16]: slots 1..6 white P N B R Q K, slots 9..14 the same for black; swap exchanges colours.
hash_key tb_material_key(const int* counts, bool swap);
