// The "position" command: FEN or start position, then the move list.
#pragma once

#include "board/board.h"
#include "board/move.h"
#include "shell/session.h"

// Sets the current position from a "position ..." line and plays its moves.
void handle_position(const char* line);

// Walks a move list: tokens separated by blanks, each handed to play (text and length) in turn.
// Returns the first token play refuses, or nullptr when every token was played.
const char* walk_move_list(const char* text, bool (*play)(const char* token, int length));
