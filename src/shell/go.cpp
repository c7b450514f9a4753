// "go" parsing, time allocation and the end-of-search output.
#include "shell/go.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "board/move.h"
#include "common/options.h"
#include "common/output.h"
#include "knowledge/nalimov.h"
#include "knowledge/syzygy.h"
#include "search/driver.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/state.h"
#include "search/stats.h"
#include "search/strength.h"
#include "shell/book_setup.h"
#include "shell/go_perft.h"
#include "shell/position.h"
#include "shell/session.h"

namespace {

constexpr int WORD_SIZE = 64;  // longer words are cut; no keyword, number or move is that long
constexpr double MS_PER_SECOND = 1000.0;
constexpr double CLOCK_SAFETY_FRACTION = 0.95;
constexpr double CLOCK_SAFETY_SECONDS = 1.0;
constexpr double PONDER_FACTOR = 1.25;
constexpr double HARD_SHARE = 0.5;
constexpr double EXTENDED_SHARE = 0.25;
constexpr int SCALE_ONE = 256;
constexpr int PERCENT = 100;
constexpr int PERCENT_ROUNDING = 50;
constexpr double PERMILLE = 1000.0;

// Values of one "go" command; -1 means not given.
struct go_words {
  long long binc, btime, depth, mate, movestogo, movetime, nodes, perft, winc, wtime;
  bool infinite, ponder, searchmoves, perft_given;
};

// Copies the next blank-separated word (cut to WORD_SIZE - 1 characters); false at the end.
bool next_word(const char*& p, char* word) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  int n = 0;
  while (*p != '\0' && *p != ' ' && *p != '\t') {
    // The pointer moves on even when a character is dropped, so the tail of an overlong word is
    // not read as a second word.
    if (n < WORD_SIZE - 1) word[n++] = *p;
    ++p;
  }
  word[n] = '\0';
  return true;
}

// Text without leading digits gives 0, and anything after the digits is ignored: "12ab" gives 12.
// Numbers out of range come back from strtoll as the largest or smallest long long.
long long read_number(const char* word) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word, &end, 10);
  if (end == word) return 0;
  return v;
}

// A keyword whose argument the line does not hold is dropped: it counts as not given.
void say_missing_argument(const char* keyword) {
  uci_send("info string parse_go(): missing argument: %s ignored", keyword);
}

// The keyword's number into `value`; false (and the message) when the line ends before it.
bool argument(const char*& p, char* word, const char* keyword, long long& value) {
  if (!next_word(p, word)) {
    say_missing_argument(keyword);
    return false;
  }
  value = read_number(word);
  return true;
}

// A limit that is given bounds the search: a negative one counts as 0, not as "not given" (which
// would leave a search asked for "movetime -5" or "wtime -100" without any end).
void limit_argument(const char*& p, char* word, const char* keyword, long long& value) {
  if (argument(p, word, keyword, value) && value < 0) value = 0;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int clamp_int(long long v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Every remaining word, as a move each; false (and the message) when none is left.
bool read_searchmoves(const char*& p, char* word) {
  if (!next_word(p, word)) {
    say_missing_argument("searchmoves");
    return false;
  }
  move_list& list = session.go.search.limits.searchmoves;
  list.size = 0;
  do {
    if (list.size < MAX_MOVES) list.moves[list.size++] = move_parse(word, session.position);
  } while (next_word(p, word));
  return true;
}

// A keyword and the field its number goes to.
struct numeric_keyword {
  const char* name;
  long long go_words::*field;
  bool is_limit;  // a negative value counts as 0
};

constexpr numeric_keyword NUMERIC_KEYWORDS[] = {
    {"binc", &go_words::binc, true},
    {"btime", &go_words::btime, true},
    {"depth", &go_words::depth, true},
    {"mate", &go_words::mate, true},
    {"movestogo", &go_words::movestogo, false},
    {"movetime", &go_words::movetime, true},
    {"nodes", &go_words::nodes, true},
    {"winc", &go_words::winc, true},
    {"wtime", &go_words::wtime, true},
};

// The keyword's entry, or null.
const numeric_keyword* numeric_keyword_of(const char* word) {
  for (const numeric_keyword& k : NUMERIC_KEYWORDS)
    if (std::strcmp(word, k.name) == 0) return &k;
  return nullptr;
}

void read_go_words(const char* command, go_words& w) {
  w = go_words{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, false, false, false, false};
  const char* p = command;
  char word[WORD_SIZE];
  next_word(p, word);  // "go"
  while (next_word(p, word)) {
    if (const numeric_keyword* k = numeric_keyword_of(word)) {
      if (k->is_limit) {
        limit_argument(p, word, k->name, w.*(k->field));
      } else {
        argument(p, word, k->name, w.*(k->field));
      }
    } else if (std::strcmp(word, "infinite") == 0) {
      w.infinite = true;
    } else if (std::strcmp(word, "perft") == 0) {
      if (argument(p, word, "perft", w.perft)) w.perft_given = true;
    } else if (std::strcmp(word, "ponder") == 0) {
      w.ponder = true;
    } else if (std::strcmp(word, "searchmoves") == 0) {
      w.searchmoves = read_searchmoves(p, word);
    }
  }
}

// Fills session.go.search.limits from the words (after the search-state reset).
void apply_go_words(const go_words& w) {
  if (w.depth >= 0) {
    session.go.search.limits.depth_limited = true;
    session.go.search.limits.depth_limit = clamp_int(w.depth);
  } else if (w.mate >= 0) {
    session.go.search.limits.depth_limited = true;
    session.go.search.limits.depth_limit = clamp_int(2 * (w.mate > INT_MAX ? INT_MAX : w.mate) - 1);
  }
  if (w.nodes > 0) {
    session.go.search.limits.nodes_limited = true;
    session.go.search.limits.node_limit = w.nodes > NODE_LIMIT_MIN ? w.nodes : NODE_LIMIT_MIN;
  }
  const bool white = session.position.side_to_move == WHITE;
  const long long clock = white ? w.wtime : w.btime;
  long long increment = white ? w.winc : w.binc;
  const int moves_to_go = w.movestogo >= 1 && w.movestogo <= MOVES_TO_GO_DEFAULT
                              ? static_cast<int>(w.movestogo)
                              : MOVES_TO_GO_DEFAULT;
  if (increment < 0) increment = 0;
  if (w.movetime >= 0) {
    session.go.search.limits.time_limited = true;
    session.go.search.limits.time_hard = w.movetime / MS_PER_SECOND;
    session.go.search.limits.time_soft = 5.0 * session.go.search.limits.time_hard;
    // A fixed move time must not end at the first poll of a failing root: trouble may use it all.
    session.go.search.limits.time_extended = session.go.search.limits.time_hard;
  } else if (clock >= 0) {
    session.go.search.limits.time_limited = true;
    // The time every move loses outside the engine is never the engine's to spend.
    const long long overhead = option_int(option_id::move_overhead);
    const long long usable = clock > overhead ? clock - overhead : 0;
    time_allocate(usable / MS_PER_SECOND, increment / MS_PER_SECOND, moves_to_go);
  }
}

// The upper bound is applied last and would win over a larger lower bound.
double capped(double value, double low, double high) {
  if (value < low) value = low;
  return value > high ? high : value;
}

}  // namespace

void time_allocate(double time, double increment, int moves_to_go) {
  const int percent = option_int(option_id::time_allocation);
  const int scale = (percent * SCALE_ONE + PERCENT_ROUNDING) / PERCENT;
  double available = time * CLOCK_SAFETY_FRACTION - CLOCK_SAFETY_SECONDS;
  if (available < 0.0) available = 0.0;
  const double total = (moves_to_go - 1) * increment + available;
  const double per_move = total / moves_to_go;
  const double factor = option_bool(option_id::ponder) ? PONDER_FACTOR : 1.0;
  double soft = factor * per_move * scale / SCALE_ONE;
  if (soft > available) soft = available;
  session.go.search.limits.time_soft = soft;
  session.go.search.limits.time_hard =
      capped(total * HARD_SHARE * scale / SCALE_ONE, soft, available);
  session.go.search.limits.time_extended =
      capped(total * EXTENDED_SHARE * scale / SCALE_ONE, soft, available);
}

void parse_go(const char* command) {
  go_words w;
  read_go_words(command, w);
  if (w.perft_given) {
    go_perft(clamp_int(w.perft));
    return;
  }
  // The search-state reset would clear the list just read: keep it aside.
  static move_list given;
  given = session.go.search.limits.searchmoves;
  search_state_clear(session.go.search);
  nalimov_counters_reset();
  syzygy_counters_reset();
  if (w.searchmoves) {
    session.go.search.limits.searchmoves_given = true;
    session.go.search.limits.searchmoves = given;
  }
  apply_go_words(w);
  go_session& g = session.go;
  if (w.infinite || w.ponder) {
    session.go.search.limits.infinite = true;
    g.hold_bestmove = true;
  } else {
    g.hold_bestmove = false;
  }
  book_check_before_search();
  g.search_running = true;
  g.bestmove_pending = false;
  search_start(session.go.search, session.position, session.castling);
  if (g.quit_pending) return;
  update_search_stats();
  g.search_running = false;
  g.bestmove_pending = g.hold_bestmove;
  if (!g.bestmove_pending) report_best_move();
}

void go_stop() {
  go_session& g = session.go;
  if (g.search_running) {
    stop_request.store(true, std::memory_order_relaxed);
    g.hold_bestmove = false;
  } else if (g.bestmove_pending) {
    report_best_move();
    g.bestmove_pending = false;
  }
}

void go_ponderhit() {
  go_session& g = session.go;
  if (g.search_running) {
    search_mark_ponderhit(session.go.search);
    session.go.search.limits.infinite = false;
    g.hold_bestmove = false;
  } else if (g.bestmove_pending) {
    search_mark_ponderhit(session.go.search);
    report_best_move();
    g.bestmove_pending = false;
  }
}

void go_quit_once_returned() {
  stop_request.store(true, std::memory_order_relaxed);
  session.go.hold_bestmove = false;
  session.go.quit_pending = true;
}

void report_best_move() {
  const search_statistics& s = search_stats;
  uci_send("info time %.0f nodes %lld nps %.0f cpuload %.0f", s.elapsed * MS_PER_SECOND,
           static_cast<long long>(total_nodes()), s.nodes_per_second, s.cpu_load * PERMILLE);
  report_hashfull();
  const int chosen =
      session.go.search.root.strength_limited ? strength_choice(session.go.search) : 0;
  report_line_if_unseen(session.go.search, chosen);
  const best_line& line = session.go.search.lines[chosen];
  char best[MOVE_TEXT_SIZE];
  const move fallback = root_fallback_move(session.go.search);
  if (line.move == MOVE_NONE) {
    if (fallback == MOVE_NONE || !move_text(fallback, session.castling, best, sizeof best)) {
      uci_send("bestmove 0000");
    } else {
      uci_send("bestmove %s", best);
    }
    return;
  }
  if (!move_text(static_cast<move>(line.move), session.castling, best, sizeof best)) {
    uci_send("bestmove 0000");
    return;
  }
  char ponder[MOVE_TEXT_SIZE];
  if (line.pv[0] == line.move && move_is_ok(line.pv[1]) &&
      move_text(line.pv[1], session.castling, ponder, sizeof ponder)) {
    uci_send("bestmove %s ponder %s", best, ponder);
  } else {
    uci_send("bestmove %s", best);
  }
}
