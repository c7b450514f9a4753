// Shared helpers for the board tests: table set-up, boards from FEN, move lookup and rebuilds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/move.h"
#include "board/movegen.h"

namespace board_test {

// Builds every board table (idempotent).
// A heap board (so that the sanitizer sees any write past its end) set from FEN; chess960 reads
// KQkq as X-FEN.
std::unique_ptr<board> from_fen(const char* fen, bool chess960 = false);
std::unique_ptr<move_list> new_list();
// The FEN, castling as KQkq or with chess960 as Shredder-FEN rook files.
std::string fen_of(const board& b, bool chess960 = false);
std::string text_of(move m, const notation& n = NOTATION_STANDARD);
std::vector<std::string> texts_of(const move_list& list);
// Finds the legal move with this text; fails the test when absent.
move find_move(board& b, const char* text);
// Plays the space-separated moves (UCI text) on the board.
void play(board& b, const char* moves);
square sq(const char* name);
// Empty when every derived field equals a rebuild from squares; else a description.
std::string rebuild_mismatch(const board& b);

}  // namespace board_test
