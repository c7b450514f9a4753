// Checks a FEN before it reaches the board, which ends the process on bad input.
#pragma once

#include <string>

// True when the FEN names a legal position the board accepts: six fields (the two counters may be
// missing), 8 ranks of 8 squares, one king a side, at most 16 men and 8 pawns a side, no pawn on
// the first or last rank, castling rights matching kings and rooks, a plausible en-passant square
// and the side not to move not in check. Otherwise false with the reason in `reason`.
bool fen_is_valid(const std::string& fen, std::string& reason);
// The FEN with the two counters added when they are missing.
std::string fen_complete(const std::string& fen);
