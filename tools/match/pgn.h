// PGN text of a finished game.
#pragma once

#include <string>
#include <vector>

#include "referee.h"

// The PGN Termination tag values a match can produce.
enum class termination { normal, time_forfeit, rules_infraction, abandoned, adjudication };

struct game_record {
  std::string event = "Vornak match";
  std::string site = "local";
  std::string date;  // "YYYY.MM.DD"
  int round = 1;
  std::string white, black;
  std::string time_control = "-";
  std::string start_fen;           // the position the game started from
  std::string variant;             // "Chess960", or empty for standard chess
  std::vector<std::string> san;    // every move, opening included
  std::vector<std::string> notes;  // per move: "" or a comment such as "+0.31/12 0.50s"
  game_outcome outcome = game_outcome::ongoing;
  std::string reason;  // "White mates", "Black loses on time", ...
  termination end = termination::normal;
};

const char* termination_text(termination t);
// Seven-tag roster, Variant when there is one, SetUp/FEN when the start is not the initial
// position, TimeControl, PlyCount,
// Termination; the move text wrapped at 80 columns and closed by the reason and the result.
std::string pgn_text(const game_record& game);
// Today's date in PGN form.
std::string pgn_date_today();
