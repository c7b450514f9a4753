// One engine process driven through the UCI protocol (the records are shared with xboard).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "process.h"

enum class protocol_kind { uci, xboard };

struct engine_config {
  std::string name;
  protocol_kind protocol = protocol_kind::uci;
  std::vector<std::string> argv;
  std::string dir;
  std::vector<std::pair<std::string, std::string>> options;  // sent in the given order
};

// What the engine said about its last search.
struct search_report {
  bool has_score = false;
  bool mate_score = false;
  int score = 0;  // centipawns, or moves to mate, from the engine's side
  int depth = 0;
  long long nodes = 0;  // from the last info line that carried nodes
};

struct engine_handle {
  const engine_config* config = nullptr;
  child_process process;
  std::string id_name;
  // xboard only: the features the engine announced and the moves it has been told.
  bool xb_usermove = false;
  bool xb_setboard = false;
  bool xb_ping = false;
  int xb_ping_count = 0;
  std::size_t xb_moves_sent = 0;
};

// The answer to one "go".
enum class go_status { move, timeout, closed, resign };

struct go_answer {
  go_status status = go_status::closed;
  std::string bestmove;
  double seconds = 0;  // from sending "go" to the bestmove line
  search_report report;
};

// Starts the engine, completes the uci/uciok handshake, sends the options and waits for readyok.
// Each wait is bounded by timeout_seconds. False with a reason in `error`.
bool engine_open(engine_handle& engine, const engine_config& config, double timeout_seconds,
                 std::string& error);
// ucinewgame and a readyok round trip.
bool engine_new_game(engine_handle& engine, double timeout_seconds, std::string& error);
// Sends the position and the go line and waits at most timeout_seconds for "bestmove".
go_answer engine_go(engine_handle& engine, const std::string& position, const std::string& go,
                    double timeout_seconds);
// After a move that came too late: "stop", and true when a bestmove follows within the wait.
bool engine_answers_stop(engine_handle& engine, double timeout_seconds);
// "quit", then a bounded wait and a kill of whatever is left.
void engine_close(engine_handle& engine, double grace_seconds);

// Reads one info line into the report (score, depth, nodes); other lines leave it unchanged.
void parse_info_line(const std::string& line, search_report& report);
