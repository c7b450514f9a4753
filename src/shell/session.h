// The state of the UCI session: readiness, the game position and its castling notation, the "go"
// searches and the scratch text of the commands. One record, the shell's own; all starts cleared.
#pragma once

#include "board/board.h"
#include "board/move.h"
#include "platform/stdin_reader.h"
#include "shell/go.h"

struct engine_session {
  bool ready;              // engine_prepare has run (never cleared)
  bool learning_explicit;  // "Learning" was switched on by setoption, not by analysis mode
  bool benchmark_running;  // the "debug speed" search runs: no command may start another
  bool book_absence_said;  // the missing "BookFile" has been named since it was last opened
  go_session go;
  board position;     // the position "go" searches: set by "position" (the start position first)
  notation castling;  // of the game: set with the position and by "UCI_Chess960"
  int game_ply;       // of the position, for the win-rate model
  board fen_board;    // a FEN is read here first: a refused one leaves the position as it was
  char fen_text[INPUT_BUFFER_SIZE];
  char input_line[INPUT_BUFFER_SIZE];
  char option_name[INPUT_BUFFER_SIZE];
};
extern engine_session session;
