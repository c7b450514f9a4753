// The dispatch table's conditions, checked in-process on the shell's own state.
#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/driver.h"
#include "search/state.h"
#include "search/tt.h"
#include "shell/engine.h"
#include "shell/go.h"
#include "shell/options.h"

namespace {

struct shell_state {
  bool running, pending, hold, ready;
};

void set_state(const shell_state& s) {
  static const bool tables_built = (engine_tables_init(), true);
  (void)tables_built;
  options_init();
  search_running = s.running;
  bestmove_pending = s.pending;
  hold_bestmove = s.hold;
  engine_ready = s.ready;
  benchmark_running = false;
  stop_request.store(false);
  search_limits.infinite = true;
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
    EXPECT_EQ(engine_ready, c.prepared_after) << '"' << c.line << '"';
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
    EXPECT_STREQ(option_get("MultiPV"), c.multipv_after)
        << "running " << c.state.running << " pending " << c.state.pending;
  }
  set_state(IDLE);
  benchmark_running = true;
  dispatch_line("setoption name MultiPV value 7");
  EXPECT_STREQ(option_get("MultiPV"), "1") << "nothing changes the search inside the benchmark";
  benchmark_running = false;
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
    EXPECT_EQ(hold_bestmove, c.hold_after) << what;
    EXPECT_EQ(bestmove_pending, c.pending_after) << what;
    EXPECT_EQ(search_limits.infinite, c.infinite_after) << what;
  }
}

}  // namespace
