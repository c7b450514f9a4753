// Static exchange evaluation and the capture predicates of move ordering.
#pragma once

#include "board/board.h"
#include "board/types.h"

inline constexpr int PAWN_VALUE = 100;
inline constexpr int KNIGHT_VALUE = 325;
inline constexpr int BISHOP_VALUE = 330;
inline constexpr int ROOK_VALUE = 520;
inline constexpr int QUEEN_VALUE = 1040;
inline constexpr int KING_VALUE = 10000;

extern int piece_value[BOARD_SIZE];

int static_exchange(move m, const board& b);
bool capture_is_winning(move m, const board& b);
int capture_order_value(move m, const board& b);
bool move_is_capture_or_promotion(move m, const board& b);
