// Piece-square values whose sums the board keeps in opening_sum and endgame_sum.
// The storage belongs to the board; the evaluation's pst_build fills it (zero until then).
#pragma once

#include <cstdint>

#include "board/types.h"

inline constexpr int STAGE_OPENING = 0;
inline constexpr int STAGE_ENDGAME = 1;

// [piece_index][64-square index][stage], White's point of view (Black's entries negated).
extern std::int16_t piece_square_table[PIECE_KINDS][64][2];

struct board;
// The sums of the board's men from the current tables.
void psq_sums(const board& b, int& opening, int& endgame);
