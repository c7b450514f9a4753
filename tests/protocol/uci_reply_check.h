// A strict reader of the engine's standard output as a UCI client library reads it: every line
// must be a reply the client understands, at a moment it is owed, every number in its range and
// every move legal in the position of the search it belongs to.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "referee.h"

namespace uci_check {

// One line of the "uci" listing.
struct option_declaration {
  std::string name;
  std::string type;   // check, spin, combo, button or string
  std::string value;  // the text after "default" (the current value); "" for a button
  long long min = 0;
  long long max = 0;
  std::vector<std::string> vars;  // a combo's choices
};

// Reads an "option name ..." line; "" when it is well formed, else what is wrong with it.
std::string parse_option_line(const std::string& line, option_declaration& option);

// What one search printed, for the session's own checks.
struct search_record {
  std::string bestmove;
  std::string ponder;       // "" when the bestmove line named none
  int highest_multipv = 0;  // the largest multipv number of its lines
  long long highest_tbhits = 0;
  bool last_score_is_mate = false;
  int last_score = 0;  // of the last line numbered multipv 1
};

// Follows the commands the client sends and judges each line the engine prints. Options that
// change the output (MultiPV, Threads, UCI_ShowCurrLine, UCI_ShowRefutations, UCI_ShowWDL) are
// taken from the "uci" listing and from the setoption commands sent.
class reply_checker {
 public:
  // A command about to be sent; a position or go the checker cannot follow is a fault too.
  std::string command(const std::string& line);
  // One line of output: "" when it is what a client may read now, else the fault.
  std::string check(const std::string& line);

  bool searching() const { return searching_; }
  int pending_ready() const { return ready_pending_; }
  const search_record& last_search() const { return last_; }
  const game_position& position() const { return position_; }
  // The value of an option as listed or set last ("" when neither happened).
  std::string option_value(const std::string& name) const;
  // How many accepted info lines carried the key (wdl counts as a key).
  int lines_with(const std::string& key) const;
  // The declarations of the last complete "uci" listing.
  const std::vector<option_declaration>& listing() const { return listing_; }

 private:
  std::string check_listing_line(const std::string& line);
  std::string check_bestmove(const std::vector<std::string>& words);
  std::string check_info(const std::vector<std::string>& words);
  int option_int(const std::string& name, int fallback) const;
  bool option_on(const std::string& name) const;

  std::map<std::string, std::string> options_;  // by lower-case name
  std::map<std::string, int> keys_seen_;
  game_position position_;  // of the last position command
  bool position_set_ = false;
  int uci_pending_ = 0;
  int ready_pending_ = 0;
  bool replied_ = false;  // a reply arrived: start-up lines are over
  bool id_name_ = false;
  bool id_author_ = false;
  std::vector<option_declaration> listing_in_progress_;
  std::vector<option_declaration> listing_;
  // The running search.
  bool searching_ = false;
  bool held_ = false;  // infinite or ponder: no bestmove before stop or ponderhit
  bool released_ = false;
  game_position root_;
  int root_moves_ = 0;
  int threads_ = 1;
  int multipv_ = 1;
  bool show_currline_ = false;
  bool show_refutations_ = false;
  bool show_wdl_ = false;
  int scored_lines_ = 0;  // since the search began or since its ponderhit
  std::string best_line_first_;
  search_record current_;
  search_record last_;
};

}  // namespace uci_check
