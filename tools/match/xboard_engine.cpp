/*
 * Drives one engine process through the xboard protocol, using the same handle and answer records
 * as the UCI code. xboard_open negotiates features and stores them in the handle, xboard_new_game
 * sets the limit and the start position, and xboard_move brings the engine up to date and asks for
 * a move. These steps share xb_moves_sent, the number of game moves the engine already has on its
 * board. It must match the engine's real state, or the engine would miss a move or get one twice.
 */
#include "xboard_engine.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "board/board.h"
#include "platform/clock.h"

namespace {

constexpr double VERSION_ONE_WAIT = 2.0;

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool send(engine_handle& engine, const std::string& line, std::string& error) {
  if (process_send(engine.process, line)) return true;
  error = "does not read its input (it has ended)";
  return false;
}

// One "feature" line: name=value pairs, values possibly in double quotes.
void read_features(engine_handle& engine, const std::string& line, bool& done, bool& waiting) {
  std::size_t at = 8;  // after "feature "
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t eq = line.find('=', at);
    if (eq == std::string::npos) return;
    const std::string name = line.substr(at, eq - at);
    std::string value;
    at = eq + 1;
    if (at < line.size() && line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      value = line.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
      at = close == std::string::npos ? line.size() : close + 1;
    } else {
      const std::size_t blank = line.find(' ', at);
      value = line.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
      at = blank == std::string::npos ? line.size() : blank;
    }
    const bool on = value == "1";
    if (name == "usermove") engine.xb_usermove = on;
    if (name == "setboard") engine.xb_setboard = on;
    if (name == "ping") engine.xb_ping = on;
    if (name == "myname") engine.id_name = value;
    // done=0 asks for more time, which xboard_open grants through `waiting`; a later done=1 clears
    // it and ends the exchange.
    if (name == "done") {
      done = on;
      waiting = !on;
    }
    // Coordinate moves only: SAN is refused, everything else acknowledged.
    process_send(engine.process, (name == "san" ? "rejected " : "accepted ") + name);
  }
}

// A ping round trip when the engine supports it.
bool synchronise(engine_handle& engine, double timeout_seconds, std::string& error) {
  // Without ping there is nothing to wait for, so success here does not show that the engine has
  // handled the earlier lines.
  if (!engine.xb_ping) return true;
  // The number grows with each round trip, so a late "pong 1" cannot pass for the answer to "ping
  // 2".
  const std::string ping = "ping " + std::to_string(++engine.xb_ping_count);
  const std::string pong = "pong " + std::to_string(engine.xb_ping_count);
  if (!send(engine, ping, error)) return false;
  const double deadline = tick_seconds() + timeout_seconds;
  std::string line;
  for (;;) {
    const double left = deadline - tick_seconds();
    process_read_status status = process_read_line(engine.process, left > 0 ? left : 0, line);
    if (status == process_read_status::closed) {
      error = "ended before answering '" + ping + "'";
      return false;
    }
    if (status == process_read_status::timeout) {
      error = "no '" + pong + "' within " + seconds_text(timeout_seconds);
      return false;
    }
    if (line == pong) return true;
  }
}

// Minutes and two-digit seconds for the "level" command: 90 gives "1:30" and 5 gives "0:05".
std::string clock_text(double seconds) {
  const long whole = std::lround(seconds);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld:%02ld", whole / 60, whole % 60);
  return buffer;
}

long centiseconds(double seconds) {
  const long cs = std::lround(seconds * 100.0);
  // Never below 1, so a used-up or negative clock is still sent as a positive number.
  return cs < 1 ? 1 : cs;
}

}  // namespace

void parse_thinking_line(const std::string& line, search_report& report) {
  std::istringstream words(line);
  int depth = 0, score = 0;
  // Read into locals first, so a line that merely starts with a number, such as "12. e4", leaves
  // the report unchanged. "12 34 150 80000 e2e4" gives depth 12, score 34 and 80000 nodes; the 150
  // is read only to reach the node count.
  if (!(words >> depth >> score)) return;
  report.depth = depth;
  report.has_score = true;
  report.mate_score = false;  // mate encodings differ from engine to engine
  report.score = score;
  long long centis = 0, nodes = 0;
  if (words >> centis >> nodes) report.nodes = nodes;
}

bool xboard_supports(const time_control& tc, std::string& error) {
  if (tc.kind == limit_kind::nodes) {
    error = "xboard engines take no node limit";
    return false;
  }
  // A fraction is refused rather than rounded, because "st" and the clock text carry whole seconds
  // and the engine would otherwise play under a different limit than the match.
  if (tc.kind == limit_kind::move_time && tc.move_time != std::floor(tc.move_time)) {
    error = "xboard engines take whole seconds per move only";
    return false;
  }
  if (tc.kind == limit_kind::clock && tc.base != std::floor(tc.base)) {
    error = "xboard engines take a clock of whole seconds only";
    return false;
  }
  return true;
}

bool xboard_open(engine_handle& engine, const engine_config& config, double timeout_seconds,
                 std::string& error) {
  engine.config = &config;
  if (!process_start(engine.process, config.argv, config.dir, error)) return false;
  if (!send(engine, "xboard", error) || !send(engine, "protover 2", error)) return false;
  bool done = false, waiting = false, any = false;
  const double start = tick_seconds();
  std::string line;
  while (!done) {
    // Both limits count from `start`. The short wait applies until the first feature line; from
    // then on the exchange may use timeout_seconds in total.
    const double limit = waiting || any ? timeout_seconds : VERSION_ONE_WAIT;
    const double left = start + limit - tick_seconds();
    if (left <= 0) break;
    process_read_status status = process_read_line(engine.process, left, line);
    if (status == process_read_status::closed) {
      error = "ended during the feature exchange";
      return false;
    }
    if (status == process_read_status::timeout) break;
    if (starts_with(line, "feature ")) {
      any = true;
      read_features(engine, line, done, waiting);
    }
  }
  // Only an engine that sent done=0 and never followed it with done=1 fails here. One that sent no
  // features, or some without any "done", is accepted with what is known so far.
  if (waiting) {
    error = "no 'feature done=1' within " + seconds_text(timeout_seconds);
    return false;
  }
  for (const auto& [name, value] : config.options) {
    if (!send(engine, "option " + name + "=" + value, error)) return false;
  }
  return synchronise(engine, timeout_seconds, error);
}

bool xboard_new_game(engine_handle& engine, const time_control& tc, const std::string& fen,
                     double timeout_seconds, std::string& error) {
  if (!xboard_supports(tc, error)) return false;
  // "new" already sets up the normal start position, so only another FEN needs setboard.
  if (fen != START_FEN && !engine.xb_setboard) {
    error = "cannot start from a FEN (no setboard feature)";
    return false;
  }
  std::string limit;
  switch (tc.kind) {
    case limit_kind::clock: {
      char buffer[64];
      // 40 moves in 60 seconds becomes "level 40 1:00 0", and 10+0.1 becomes "level 0 0:10 0.1".
      std::snprintf(buffer, sizeof buffer, "level %d %s %g", tc.moves, clock_text(tc.base).c_str(),
                    tc.increment);
      limit = buffer;
      break;
    }
    case limit_kind::move_time:
      limit = "st " + std::to_string(std::lround(tc.move_time));
      break;
    // Only depth reaches this branch, since xboard_supports has refused a node limit.
    default:
      limit = "sd " + std::to_string(tc.depth);
      break;
  }
  // The order matters: "new" resets the game and leaves force mode, so the limit and "force" have
  // to follow it. In force mode the engine takes the position and moves without starting to think.
  for (const std::string& line : {std::string("new"), std::string("easy"), std::string("post"),
                                  limit, std::string("force")}) {
    if (!send(engine, line, error)) return false;
  }
  if (fen != START_FEN && !send(engine, "setboard " + fen, error)) return false;
  engine.xb_moves_sent = 0;
  return synchronise(engine, timeout_seconds, error);
}

go_answer xboard_move(engine_handle& engine, const game_position& game, double own_clock,
                      double other_clock, double timeout_seconds) {
  go_answer answer;
  const std::string prefix = engine.xb_usermove ? "usermove " : "";
  // Sends only what the engine lacks. After it has answered as White's first move the count is 1;
  // when the game holds two moves, just the reply at index 1 goes out. The count advances after
  // each successful send.
  for (; engine.xb_moves_sent < game.moves.size(); ++engine.xb_moves_sent) {
    if (!process_send(engine.process, prefix + game.moves[engine.xb_moves_sent])) return answer;
  }
  if (!process_send(engine.process, "time " + std::to_string(centiseconds(own_clock))) ||
      !process_send(engine.process, "otim " + std::to_string(centiseconds(other_clock)))) {
    return answer;
  }
  const double start = tick_seconds();
  if (!process_send(engine.process, "go")) return answer;
  const double deadline = start + timeout_seconds;
  std::string line;
  for (;;) {
    const double left = deadline - tick_seconds();
    process_read_status status = process_read_line(engine.process, left > 0 ? left : 0, line);
    answer.seconds = tick_seconds() - start;
    if (status != process_read_status::line) {
      answer.status =
          status == process_read_status::closed ? go_status::closed : go_status::timeout;
      return answer;
    }
    if (starts_with(line, "move ")) {
      answer.bestmove = line.substr(5);
      answer.status = go_status::move;
      // Counts the engine's own move before the caller has added it to game.moves. The caller must
      // append that same move, or the next call would skip a different one.
      engine.xb_moves_sent = game.moves.size() + 1;  // it has made this move on its board
      // Without this the engine would answer the next move it is sent at once, before its clocks
      // and "go" arrive.
      process_send(engine.process, "force");
      return answer;
    }
    if (line == "resign" || starts_with(line, "resign ")) {
      answer.status = go_status::resign;
      return answer;
    }
    // Thinking lines are recognised by their leading digit; other output is ignored.
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') parse_thinking_line(line, answer.report);
  }
}

void xboard_close(engine_handle& engine, double grace_seconds) {
  // The polite request goes only to a process that was started; process_stop runs either way and
  // bounds the wait by grace_seconds.
  if (engine.process.pid > 0) process_send(engine.process, "quit");
  process_stop(engine.process, grace_seconds);
}
