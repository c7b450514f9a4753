// The referee: plays moves on the project's board and decides when and how a game ends.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "board/types.h"

enum class game_outcome { ongoing, white_wins, black_wins, draw };

struct verdict {
  game_outcome outcome = game_outcome::ongoing;
  std::string reason;  // "White mates", "Draw by threefold repetition", ...
};

struct game_position {
  board b;
  bool chess960 = false;  // castling written and read as the king taking its rook
  std::string start_fen;
  std::vector<std::string> moves;  // as played, in coordinate notation
  std::vector<hash_key> keys;      // keys[0] the start, keys[i] after move i
};

// The FEN must have passed fen_is_valid (with the same chess960). A Chess960 game reads KQkq as
// X-FEN and writes castling as the king taking its own rook (e1h1), as UCI_Chess960 engines do.
void game_start(game_position& game, const std::string& fen, bool chess960 = false);
// Plays the move if it is legal here (coordinate notation, promotion letter in either case).
// False and the position unchanged otherwise. `san`, when given, receives the move's SAN.
bool game_play(game_position& game, const std::string& text, std::string* san = nullptr);
// The result by the rules: mate, stalemate, insufficient material, fifty moves, threefold.
verdict game_verdict(game_position& game);
// "position fen ... moves ..." for the engines.
std::string game_uci_position(const game_position& game);
// The result text of the PGN: "1-0", "0-1", "1/2-1/2" or "*".
const char* outcome_text(game_outcome outcome);
// The outcome in which `side` (WHITE or BLACK) loses.
game_outcome loss_for(colour side);
// SAN of a legal move on the board (the board is left unchanged).
std::string move_san(board& b, move m);
