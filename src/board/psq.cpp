#include "board/psq.h"

std::int16_t piece_square_table[PIECE_KINDS][64][2] = {};
