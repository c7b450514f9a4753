// Checks a FEN before it reaches the board, which ends the process on bad input.
#pragma once

#include <string>

// True when the FEN names a legal position the board accepts: six fields (the two counters may be
// missing), 8 ranks of 8 squares, one king a side, at most 16 men and 8 pawns a side, no pawn on
// the first or last rank, castling rights matching kings and rooks, a plausible en-passant square
// and the side not to move not in check. Otherwise false with the reason in `reason`. Castling
// rights are KQkq or rook file letters (Shredder-FEN); KQkq mean the corner rooks beside a king
// on the e-file, with chess960 the outermost rook on that side of the king (X-FEN).
bool fen_is_valid(const std::string& fen, std::string& reason, bool chess960 = false);
// Does the castling field name a rook by its file (Shredder-FEN): a Chess960 position.
bool fen_is_chess960(const std::string& fen);
// The FEN with the two counters added when they are missing.
std::string fen_complete(const std::string& fen);
