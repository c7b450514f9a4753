/*
 * Talks UCI with one engine process: it sends lines, then reads output until the awaited answer
 * comes, the process ends or a deadline passes. engine_open comes first, engine_new_game and
 * engine_go then work on the same handle, and engine_close ends it. The setup calls return false
 * with a reason in `error`, while engine_go tells through the status of its go_answer how the wait
 * ended and gathers the info lines into the report on the way.
 */
#include "uci_engine.h"

#include <cstdlib>
#include <sstream>

#include "platform/clock.h"

namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Reads lines until one equals `wanted` or starts with it followed by a blank.
bool wait_for(engine_handle& engine, const char* wanted, double timeout_seconds, std::string& error,
              std::string* found = nullptr) {
  // The deadline is fixed once, so an engine that keeps printing other lines cannot stretch the
  // wait. Once it has passed, the read gets a timeout of 0 rather than a negative one.
  const double deadline = tick_seconds() + timeout_seconds;
  const std::string word = wanted;
  std::string line;
  for (;;) {
    double left = deadline - tick_seconds();
    process_read_status status = process_read_line(engine.process, left > 0 ? left : 0, line);
    if (status == process_read_status::closed) {
      error = "ended before answering '" + word + "'";
      return false;
    }
    if (status == process_read_status::timeout) {
      error = "no '" + word + "' within " + seconds_text(timeout_seconds);
      return false;
    }
    if (starts_with(line, "id name ")) engine.id_name = line.substr(8);
    // The blank is part of the test so that a longer word which merely begins with `wanted` does
    // not count as the answer.
    if (line == word || starts_with(line, (word + " ").c_str())) {
      if (found != nullptr) *found = line;
      return true;
    }
  }
}

bool send_or_fail(engine_handle& engine, const std::string& line, std::string& error) {
  if (process_send(engine.process, line)) return true;
  error = "does not read its input (it has ended)";
  return false;
}

}  // namespace

void parse_info_line(const std::string& line, search_report& report) {
  if (!starts_with(line, "info ")) return;
  std::istringstream words(line);
  std::string word;
  words >> word;
  // Words without a branch are skipped one at a time, so the order of the fields does not matter.
  // "info depth 12 score cp 34 nodes 5000 pv e2e4" gives depth 12, score 34 and nodes 5000. Fields
  // a line lacks keep the values of earlier lines.
  while (words >> word) {
    if (word == "depth") {
      words >> report.depth;
    } else if (word == "nodes") {
      words >> report.nodes;
    } else if (word == "score") {
      std::string kind;
      int value = 0;
      if (words >> kind >> value) {
        if (kind == "cp" || kind == "mate") {
          report.has_score = true;
          report.mate_score = kind == "mate";
          report.score = value;
        }
      }
    } else if (word == "pv" || word == "string") {
      return;  // the rest is moves or free text
    }
  }
}

bool engine_open(engine_handle& engine, const engine_config& config, double timeout_seconds,
                 std::string& error) {
  // Only the address is kept, so the config must outlive the handle's use of it.
  engine.config = &config;
  if (!process_start(engine.process, config.argv, config.dir, error)) return false;
  if (!send_or_fail(engine, "uci", error)) return false;
  if (!wait_for(engine, "uciok", timeout_seconds, error)) return false;
  for (const auto& [name, value] : config.options) {
    if (!send_or_fail(engine, "setoption name " + name + " value " + value, error)) return false;
  }
  // Sent after the options, so that readyok also shows the engine has worked through them.
  if (!send_or_fail(engine, "isready", error)) return false;
  return wait_for(engine, "readyok", timeout_seconds, error);
}

bool engine_new_game(engine_handle& engine, double timeout_seconds, std::string& error) {
  if (!send_or_fail(engine, "ucinewgame", error)) return false;
  if (!send_or_fail(engine, "isready", error)) return false;
  return wait_for(engine, "readyok", timeout_seconds, error);
}

go_answer engine_go(engine_handle& engine, const std::string& position, const std::string& go,
                    double timeout_seconds) {
  go_answer answer;
  // A fresh answer has the status closed, so a failed send is reported like an engine that has
  // ended.
  if (!process_send(engine.process, position)) return answer;
  // Taken after the position is sent and just before "go", so sending the position is not counted
  // in answer.seconds.
  const double start = tick_seconds();
  if (!process_send(engine.process, go)) return answer;
  const double deadline = start + timeout_seconds;
  std::string line;
  for (;;) {
    double left = deadline - tick_seconds();
    process_read_status status = process_read_line(engine.process, left > 0 ? left : 0, line);
    answer.seconds = tick_seconds() - start;
    if (status == process_read_status::closed) {
      answer.status = go_status::closed;
      return answer;
    }
    if (status == process_read_status::timeout) {
      answer.status = go_status::timeout;
      return answer;
    }
    if (starts_with(line, "info ")) {
      parse_info_line(line, answer.report);
    } else if (line == "bestmove" || starts_with(line, "bestmove ")) {
      // "bestmove e2e4 ponder e7e5" yields "e2e4"; the ponder move is dropped. A bare "bestmove"
      // is exactly 8 characters long, so substr gives an empty text instead of throwing.
      std::istringstream words(line.substr(8));
      words >> answer.bestmove;  // empty when the line names no move
      answer.status = go_status::move;
      return answer;
    }
  }
}

// Reads up to and including the late bestmove. Left in the pipe, that line would be taken by the
// next engine_go as the answer to its own search.
bool engine_answers_stop(engine_handle& engine, double timeout_seconds) {
  if (!process_send(engine.process, "stop")) return false;
  const double deadline = tick_seconds() + timeout_seconds;
  std::string line;
  for (;;) {
    const double left = deadline - tick_seconds();
    if (process_read_line(engine.process, left > 0 ? left : 0, line) != process_read_status::line) {
      return false;
    }
    if (line == "bestmove" || starts_with(line, "bestmove ")) return true;
  }
}

void engine_close(engine_handle& engine, double grace_seconds) {
  if (engine.process.pid > 0) process_send(engine.process, "quit");
  process_stop(engine.process, grace_seconds);
}
