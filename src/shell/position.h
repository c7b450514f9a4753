// The "position" command: FEN or start position, then the move list.
#pragma once

#include "board/board.h"
#include "board/move.h"

// The position "go" searches: set by "position" (the start position before the first).
extern board current_position;
// The castling notation of the game: set with the position and by "UCI_Chess960".
extern notation current_notation;

// Sets the current position from a "position ..." line and plays its moves.
void handle_position(const char* line);

// Walks a move list: tokens separated by blanks, each handed to play (text and length) in turn.
// Returns the first token play refuses, or nullptr when every token was played.
const char* walk_move_list(const char* text, bool (*play)(const char* token, int length));
