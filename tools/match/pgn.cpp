/*
 * Turns a game_record into PGN text: a block of tags, an empty line and the wrapped move text.
 * pgn_text reads the side to move and the first move number from the start FEN, then feeds moves,
 * notes, reason and result as tokens to wrapped_text, which breaks lines only between tokens.
 */
#include "pgn.h"

#include <time.h>

#include <cstdio>
#include <sstream>

#include "board/board.h"

namespace {

constexpr std::size_t LINE_WIDTH = 80;

std::string tag(const char* name, const std::string& value) {
  std::string escaped;
  for (char c : value) {
    // Quotes and backslashes get a backslash in front, since a bare quote would end the tag value
    // early.
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return std::string("[") + name + " \"" + escaped + "\"]\n";
}

// Side to move and full-move number of a FEN.
void fen_turn(const std::string& fen, bool& white_to_move, int& move_number) {
  std::istringstream in(fen);
  std::string placement, side, castling, ep;
  int halfmoves = 0;
  move_number = 1;
  in >> placement >> side >> castling >> ep >> halfmoves >> move_number;
  white_to_move = side != "b";
  // A FEN without counters leaves the preset 1 in place, and a number of 0 is raised to 1.
  if (move_number < 1) move_number = 1;
}

class wrapped_text {
 public:
  void add(const std::string& token) {
    // The 1 is the joining blank: 75 characters plus a token of 4 make exactly 80 and fit, a token
    // of 5 starts a new line. A token longer than the width is not split and gets an overlong line
    // of its own.
    if (!line_.empty() && line_.size() + 1 + token.size() > LINE_WIDTH) {
      out_ += line_ + "\n";
      line_.clear();
    }
    line_ += (line_.empty() ? "" : " ") + token;
  }
  std::string finish() { return out_ + line_ + "\n"; }

 private:
  std::string out_, line_;
};

}  // namespace

const char* termination_text(termination t) {
  switch (t) {
    case termination::time_forfeit:
      return "time forfeit";
    case termination::rules_infraction:
      return "rules infraction";
    case termination::abandoned:
      return "abandoned";
    case termination::adjudication:
      return "adjudication";
    default:
      return "normal";
  }
}

std::string pgn_date_today() {
  time_t now = time(nullptr);
  tm parts{};
  // The reentrant form is needed because play_game calls this from several worker threads outside
  // the lock.
  localtime_r(&now, &parts);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d.%02d.%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday);
  return buffer;
}

std::string pgn_text(const game_record& game) {
  const char* result = outcome_text(game.outcome);
  std::string out;
  out += tag("Event", game.event);
  out += tag("Site", game.site);
  out += tag("Date", game.date.empty() ? "????.??.??" : game.date);
  out += tag("Round", std::to_string(game.round));
  out += tag("White", game.white);
  out += tag("Black", game.black);
  out += tag("Result", result);
  if (!game.variant.empty()) out += tag("Variant", game.variant);
  // A Chess960 game gets its FEN even when it begins from the usual start position.
  if (game.start_fen != START_FEN || !game.variant.empty()) {
    out += tag("SetUp", "1");
    out += tag("FEN", game.start_fen);
  }
  out += tag("TimeControl", game.time_control);
  out += tag("PlyCount", std::to_string(game.san.size()));
  out += tag("Termination", termination_text(game.end));
  out += "\n";

  bool white_to_move = true;
  int number = 1;
  fen_turn(game.start_fen, white_to_move, number);
  wrapped_text text;
  for (std::size_t i = 0; i < game.san.size(); ++i) {
    const bool first = i == 0;
    // A move number stays on the line of its move.
    if (white_to_move) {
      text.add(std::to_string(number) + ". " + game.san[i]);
    } else if (first) {
      // Only a game that begins with Black needs the dots: from Black's move 12 the text runs
      // "12... Nf6 13. d4".
      text.add(std::to_string(number) + "... " + game.san[i]);
    } else {
      text.add(game.san[i]);
    }
    // The index test allows for a record with fewer notes than moves.
    if (i < game.notes.size() && !game.notes[i].empty()) text.add("{" + game.notes[i] + "}");
    // The number goes up after Black's move, before the turn is switched.
    if (!white_to_move) ++number;
    white_to_move = !white_to_move;
  }
  if (!game.reason.empty()) text.add("{" + game.reason + "}");
  text.add(result);
  return out + text.finish() + "\n";
}
