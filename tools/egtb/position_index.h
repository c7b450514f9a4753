// The 64-bit position index handed from the index function to the probe: the two kings, the
// squares of the other men that are not on a1, the en-passant square and the invert flag. The
// probe, knowing the table's material, puts every man without a square on a1.
#pragma once

#include <cstdint>

#include "table_set.h"

inline constexpr std::uint64_t INDEX_UNUSABLE = ~std::uint64_t{0};

// A position as the two square lists describe it, every slot of the material filled.
struct listed_position {
  int squares[2][EGTB_SQUARE_SLOTS];  // first side, second side; 0-63
  int en_passant;                     // 0-63, or EGTB_NO_EN_PASSANT
  int invert;
};

// INDEX_UNUSABLE when a square is off the board or more men than a table can hold are listed.
std::uint64_t position_index_encode(const int* first, const int* second, int en_passant,
                                    int invert);
// False when the index does not describe a position of this material.
bool position_index_decode(std::uint64_t index, const material& m, listed_position& out);
