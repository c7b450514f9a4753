// The current line of a search thread: what its reader keeps of it (the moves an interface can
// play, up to an entry that belongs to another path), and how the search keeps it: at every node
// the path from the root to that node and nothing past it, with one thread and with helpers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "common/options.h"
#include "eval/caches.h"
#include "eval/evaluate.h"
#include "search/driver.h"
#include "search/limits.h"
#include "search/parallel.h"
#include "search/search_test_setup.h"
#include "search/state.h"
#include "search/tt.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* MIDDLEGAME =
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";

// The entries a thread writes playing the moves from the position, as the search does.
std::vector<line_entry> entries_of(const char* fen, const std::vector<const char*>& moves) {
  board b;
  board_from_fen(b, fen);
  std::vector<line_entry> entries;
  for (const char* text : moves) {
    const move m = move_parse(text, b);
    undo_info undo;
    make_move(b, m, undo);
    entries.push_back(line_entry_of(m, b.key));
  }
  return entries;
}

void set_line(search_thread& t, const std::vector<line_entry>& entries) {
  for (auto& e : t.current_line) e.store(MOVE_NONE);
  for (std::size_t h = 0; h < entries.size(); ++h) t.current_line[h].store(entries[h]);
}

struct reading_case {
  const char* what;
  std::vector<line_entry> entries;
  int kept;
};

class CurrentLine : public ::testing::Test {
 protected:
  void SetUp() override { search_setup_quiet(); }
  void TearDown() override { search_state_clear(test_search()); }
};

TEST_F(CurrentLine, ReadingEndsAtTheFirstEntryThatIsNoMoveOfThePath) {
  std::vector<line_entry> with_null = entries_of(START, {"e2e4", "e7e5", "g1f3"});
  with_null[1] = line_entry_of(MOVE_NULL, 0);
  std::vector<line_entry> replayed = entries_of(START, {"e2e4", "e7e5", "g1f3"});
  replayed[2] = entries_of(START, {"e2e4"})[0];  // no legal move there
  // Both paths reach a position with a knight move g1f3 to play, from different positions: the
  // entry of the other path is a legal move here but leads elsewhere.
  std::vector<line_entry> mixed = entries_of(START, {"e2e4", "e7e5", "g1f3", "b8c6"});
  mixed[2] = entries_of(START, {"d2d4", "d7d5", "g1f3"})[2];
  const reading_case cases[] = {
      {"a whole path", entries_of(START, {"e2e4", "e7e5", "g1f3", "b8c6"}), 4},
      {"nothing searched", {}, 0},
      {"a null move ends the printed line", with_null, 1},
      {"a move the position does not allow", replayed, 2},
      {"a move of another path", mixed, 2},
  };
  board root;
  board_from_fen(root, START);
  for (const reading_case& c : cases) {
    set_line(main_thread(), c.entries);
    move line[HEIGHT_MAX];
    EXPECT_EQ(current_line_copy(main_thread(), root, line), c.kept) << c.what;
    EXPECT_EQ(line[c.kept], MOVE_NONE) << c.what;
    for (int h = 0; h < c.kept; ++h) {
      EXPECT_EQ(line[h], line_entry_move(c.entries[static_cast<std::size_t>(h)])) << c.what;
    }
  }
}

// What the polls of the main thread saw of every thread's line.
struct line_samples {
  board root;
  int threads = 1;
  int polls = 0;
  int through_null_move = 0;  // the main thread was below a null move
  int helper_lines = 0;       // a helper's line had moves
  std::vector<std::string> faults;
};
line_samples samples;

std::string height_text(int h) { return " at height " + std::to_string(h); }

// At a poll the main thread is at a node: its line is the path to it, every entry a move of
// that path (null moves included) and nothing after the first empty entry.
void sample_lines() {
  ++samples.polls;
  const search_thread& t = main_thread();
  int length = 0;
  while (length < HEIGHT_MAX && line_move(t, length) != MOVE_NONE) ++length;
  for (int h = length; h < HEIGHT_MAX + 2; ++h) {
    if (line_move(t, h) != MOVE_NONE)
      samples.faults.push_back("a move past the end" + height_text(h));
  }
  int before_null = 0;
  while (before_null < length && line_move(t, before_null) != MOVE_NULL) ++before_null;
  if (before_null < length) ++samples.through_null_move;
  move line[HEIGHT_MAX];
  const int kept = current_line_copy(t, samples.root, line);
  if (kept != before_null) {
    samples.faults.push_back("the main thread's line is cut" + height_text(kept) + " of " +
                             std::to_string(before_null));
  }
  for (int i = 1; i < samples.threads; ++i)
    if (current_line_copy(thread_record(i), samples.root, line) > 0) ++samples.helper_lines;
}

// A search to the depth that polls as a real one does, sampling the lines at every poll.
void search_sampling_lines(const char* fen, int depth, int threads) {
  option_set_text("Threads", std::to_string(threads).c_str());
  thread_create(threads);
  eval_caches_alloc();
  material_caches_alloc();
  pawn_caches_alloc();
  tt_clear();
  samples = line_samples{};
  samples.threads = threads;
  board position;
  board_from_fen(position, fen);
  board_from_fen(samples.root, fen);
  search_state_clear(test_search());
  test_search().limits.depth_limited = true;
  test_search().limits.depth_limit = depth;
  search_set_input_poll(sample_lines);
  search_start(test_search(), position, NOTATION_STANDARD);
  search_set_input_poll(nullptr);
}

void expect_every_line_empty(int threads) {
  for (int i = 0; i < threads; ++i) {
    for (int h = 0; h < HEIGHT_MAX + 2; ++h) {
      EXPECT_EQ(line_move(thread_record(i), h), MOVE_NONE)
          << "thread " << i << height_text(h) << ": a line of a finished search";
    }
  }
}

TEST_F(CurrentLine, TheMainThreadsLineIsThePathToEveryNodeItPolls) {
  search_sampling_lines(MIDDLEGAME, 11, 1);
  EXPECT_GT(samples.polls, 20);
  EXPECT_GT(samples.through_null_move, 0) << "some polls below a null move";
  EXPECT_TRUE(samples.faults.empty()) << samples.faults.front();
  expect_every_line_empty(1);
}

class ParallelCurrentLine : public ::testing::Test {
 protected:
  void SetUp() override { search_setup_quiet(); }
  void TearDown() override {
    option_set_text("Threads", "1");
    thread_create(1);
    search_state_clear(test_search());
  }
};

// A worker at a split point takes over its master's path to the node and gives it back when it
// leaves; the main thread, also while it waits for its workers or serves theirs, stays on its
// path.
TEST_F(ParallelCurrentLine, EveryThreadsLineIsItsPathAndEmptyOnceDone) {
  search_sampling_lines(MIDDLEGAME, 11, 4);
  EXPECT_GT(split_points_made(), 0);
  EXPECT_GT(samples.polls, 20);
  EXPECT_GT(samples.helper_lines, 0) << "the helpers' lines are read while they search";
  EXPECT_TRUE(samples.faults.empty()) << samples.faults.front();
  expect_every_line_empty(4);
}

}  // namespace
