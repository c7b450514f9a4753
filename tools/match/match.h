// Playing games between two engines and the match around them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "elo.h"
#include "openings.h"
#include "pgn.h"
#include "time_control.h"
#include "uci_engine.h"

struct match_settings {
  engine_config engines[2];
  time_control tc;
  std::vector<opening> openings;
  int games = 0;  // 0: each opening once with each colour
  int concurrency = 1;
  std::string pgn_path;
  std::string event = "Vornak match";
  double time_margin = 0.1;   // seconds a side may overstep its clock or move time
  double hang_timeout = 60;   // longest wait for a depth- or node-limited move
  double start_timeout = 10;  // longest wait for uciok and readyok
  double quit_grace = 1;      // wait for an engine to exit after "quit"
  int max_plies = 1000;       // a longer game is adjudicated a draw
  bool chess960 = false;      // every game is Chess960 (else those whose FEN names rook files)
};

struct game_report {
  game_record record;
  int white_engine = 0;  // index into match_settings::engines
  bool counted = true;   // false when neither engine could play
  std::string problem;   // what went wrong, for standard error; empty for a normal game
};

// Is the game of this opening played as Chess960: by the setting or by its Shredder-FEN castling.
bool opening_is_chess960(const match_settings& settings, const opening& start);
// Plays game `index` (0-based): opening index / 2, engine 0 white on even indexes. In a Chess960
// game both UCI engines are sent "setoption name UCI_Chess960 value true" after their own options.
game_report play_game(const match_settings& settings, int index);
// The score of engine 0 after the game.
void tally_add(match_tally& tally, const game_report& report);
// Starts and stops each engine once; false with a message naming the engine when one cannot play.
bool probe_engines(const match_settings& settings, std::string& error);
// Runs every game, printing a progress line after each to `progress` and problems to `problems`,
// appending each game to the PGN file; the final summary goes to `progress` as well.
bool run_match(const match_settings& settings, FILE* progress, FILE* problems, match_tally& tally,
               std::string& error);
// "Elo difference: 12.3 +/- 45.6, LOS: 67.8 %" style summary lines.
std::string summary_text(const match_settings& settings, const match_tally& tally);
