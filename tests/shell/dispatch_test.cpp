// The dispatch table's conditions, checked in-process on the shell's own state.
#include <gtest/gtest.h>

#include <string>

#include "common/options.h"
#include "eval/caches.h"
#include "eval/evaluate.h"
#include "search/limits.h"
#include "search/state.h"
#include "search/tt.h"
#include "shell/engine.h"
#include "shell/go.h"
#include "shell/position.h"
#include "shell/session.h"

namespace {

struct shell_state {
  bool running, pending, hold, ready;
};

void set_state(const shell_state& s) {
  options_init();
  session.go.search_running = s.running;
  session.go.bestmove_pending = s.pending;
  session.go.hold_bestmove = s.hold;
  session.ready = s.ready;
  session.benchmark_running = false;
  stop_request.store(false);
  session.go.search.limits.infinite = true;
}

constexpr shell_state IDLE = {false, false, false, false};
constexpr shell_state SEARCHING = {true, false, true, true};
constexpr shell_state PENDING = {false, true, true, true};
constexpr shell_state SEARCHING_UNPREPARED = {true, false, true, false};
constexpr shell_state PENDING_UNPREPARED = {false, true, true, false};

TEST(Dispatch, CommandsThatPrepareRunOnlyWhenAllowed) {
  struct {
    const char* line;
    shell_state state;
    bool prepared_after;
  } cases[] = {
      {"isready", IDLE, true},
      {"isready", SEARCHING_UNPREPARED, false},  // answers, but prepares nothing
      {"isready", PENDING_UNPREPARED, false},
      {"position startpos", IDLE, true},
      {"position startpos", SEARCHING_UNPREPARED, false},
      {"position startpos", PENDING_UNPREPARED, false},
      {"debug on", IDLE, true},
      {"debug on", SEARCHING_UNPREPARED, false},
      {"debug on", PENDING_UNPREPARED, true},  // only a running search refuses "debug "
      {"go", IDLE, false},                     // bare "go" is no command
      {"go ", SEARCHING_UNPREPARED, false},
      {"go ", PENDING_UNPREPARED, false},
      {"ucinewgame", IDLE, false},  // never prepares
      {"setoption name Hash value 8", IDLE, false},
      {"isready ", IDLE, false},  // exact commands allow no blanks
      {" isready", IDLE, false},
  };
  for (const auto& c : cases) {
    set_state(c.state);
    dispatch_line(c.line);
    EXPECT_EQ(session.ready, c.prepared_after) << '"' << c.line << '"';
  }
}

TEST(Dispatch, SetoptionIsDroppedWhileASearchRunsOrABestmoveWaits) {
  struct {
    shell_state state;
    const char* multipv_after;
  } cases[] = {{IDLE, "7"}, {SEARCHING, "1"}, {PENDING, "1"}};
  for (const auto& c : cases) {
    set_state(c.state);
    dispatch_line("setoption name MultiPV value 7");
    EXPECT_STREQ(option_text(option_id::multi_pv), c.multipv_after)
        << "running " << c.state.running << " pending " << c.state.pending;
  }
  set_state(IDLE);
  session.benchmark_running = true;
  dispatch_line("setoption name MultiPV value 7");
  EXPECT_STREQ(option_text(option_id::multi_pv), "1")
      << "nothing changes the search inside the benchmark";
  session.benchmark_running = false;
}

TEST(Dispatch, StopAndPonderhitActOnTheRunningSearch) {
  struct {
    const char* line;
    shell_state state;
    bool stop_after, hold_after, pending_after, infinite_after;
  } cases[] = {
      {"stop", SEARCHING, true, false, false, true},
      {"ponderhit", SEARCHING, false, false, false, false},
      {"stop", PENDING, false, true, false, true},  // prints the held bestmove
      {"ponderhit", PENDING, false, true, false, true},
      {"stop", IDLE, false, false, false, true},
      {"ponderhit", IDLE, false, false, false, true},
      {"stop ", SEARCHING, false, true, false, true},
  };
  for (const auto& c : cases) {
    set_state(c.state);
    dispatch_line(c.line);
    const std::string what = std::string(c.line) + " running " + std::to_string(c.state.running) +
                             " pending " + std::to_string(c.state.pending);
    EXPECT_EQ(stop_request.load(), c.stop_after) << what;
    EXPECT_EQ(session.go.hold_bestmove, c.hold_after) << what;
    EXPECT_EQ(session.go.bestmove_pending, c.pending_after) << what;
    EXPECT_EQ(session.go.search.limits.infinite, c.infinite_after) << what;
  }
}

// A prepared engine with one stored entry; the result tells whether it survived `line`.
bool entry_survives(const shell_state& state, bool persistent, const char* line) {
  constexpr hash_key KEY = 0x123456789abcdef0ULL;
  set_state(IDLE);
  dispatch_line("isready");  // prepares once per process; allocates the table
  set_state(state);
  option_set_text("Persistent Hash", persistent ? "true" : "false");
  tt_clear();
  tt_store(KEY, MOVE_NONE, 5, -100, 100, 0);
  tt_hit before{};
  EXPECT_TRUE(tt_probe(KEY, before)) << "the stored entry is there to begin with";
  dispatch_line(line);
  tt_hit after{};
  return tt_probe(KEY, after);
}

TEST(Dispatch, NewGameAndClearHashEmptyTheTableOnlyWhenAllowed) {
  constexpr shell_state PREPARED = {false, false, false, true};
  struct {
    const char* line;
    shell_state state;
    bool persistent;
    bool survives;
  } cases[] = {
      {"ucinewgame", PREPARED, false, false},
      {"ucinewgame", PREPARED, true, true},  // "Persistent Hash" keeps it
      {"ucinewgame", IDLE, false, true},     // not prepared: nothing
      {"ucinewgame", SEARCHING, false, true},
      {"ucinewgame", PENDING, false, true},
      {"ucinewgame ", PREPARED, false, true},
      {"setoption name Clear Hash", PREPARED, false, false},
      {"setoption name clear hash", PREPARED, true, false},
      {"setoption name Clear Hash ", PREPARED, false, true},  // trailing blank: another name
      {"setoption name Clear Hash", IDLE, false, true},
      {"setoption name Clear Hash", SEARCHING, false, true},
      {"setoption name Hash value 8", PREPARED, false, false},  // a new table
      {"setoption name Hash value 3", PREPARED, false, true},   // below 4: no reallocation
      {"setoption name Hash value 8", IDLE, false, true},       // stored for the preparation
      {"setoption name Learning value false", PREPARED, false, false},
      {"setoption name LearnFile value other.bin", PREPARED, true, false},
      {"setoption name Threads value 1", PREPARED, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry_survives(c.state, c.persistent, c.line), c.survives)
        << '"' << c.line << "\" ready " << c.state.ready << " running " << c.state.running
        << " pending " << c.state.pending << " persistent " << c.persistent;
  }
}

// Evaluation of a lopsided position after setting `option` to `value` on a prepared engine.
int evaluation_with(const char* option, const char* value) {
  set_state(IDLE);
  dispatch_line("isready");
  dispatch_line((std::string("setoption name ") + option + " value " + value).c_str());
  // Set up after the change: a board's piece-square sums are taken when it is set up.
  dispatch_line("position fen 2b1kb2/5ppp/8/3P4/6Q1/P4N2/P1P5/RN2K1NR w K - 0 1");
  eval_caches_clear();  // material and pawn weights leave the evaluation cache as it is
  return evaluate(session.position, 0);
}

TEST(SetOptionReactions, WeightsTakeEffectAndAreClampedToTheirRange) {
  struct {
    const char* option;
    const char* outside;  // beyond the range...
    const char* bound;    // ...reads as this bound
    const char* other;    // a value inside the range that changes the evaluation
  } cases[] = {
      {"Pawn", "100000", "400", "100"},       {"Pawn", "-5", "0", "100"},
      {"Knight", "401", "400", "0"},          {"Rook", "-2147483648", "0", "250"},
      {"Material", "9999", "400", "100"},     {"Bishop Pair", "-1", "0", "400"},
      {"Piece Activity", "-100", "0", "400"}, {"King Safety", "5000", "400", "0"},
      {"Pawn Structure", "4000", "400", "0"}, {"Passed Pawns", "-7", "0", "400"},
  };
  for (const auto& c : cases) {
    const int bound = evaluation_with(c.option, c.bound);
    EXPECT_EQ(evaluation_with(c.option, c.outside), bound) << c.option << " " << c.outside;
    EXPECT_NE(evaluation_with(c.option, c.other), bound) << c.option << " " << c.other;
    evaluation_with(c.option, "100");  // the weights outlive the option table's reset
  }
}

}  // namespace
