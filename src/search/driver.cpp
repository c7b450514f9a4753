// Search driver: root list, iterative deepening with aspiration windows, several principal
// variations and the strength-limited lines, and their "info" output.
#include "search/driver.h"

#include <algorithm>
#include <cstring>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "common/output.h"
#include "eval/evaluate.h"
#include "knowledge/book.h"
#include "knowledge/learn.h"
#include "search/full_search.h"
#include "search/limits.h"
#include "search/move_rules.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/parallel.h"
#include "search/report.h"
#include "search/root_filter.h"
#include "search/search_options.h"
#include "search/stats.h"
#include "search/strength.h"
#include "search/tablebase_node.h"
#include "search/tt.h"
#include "search/wdl.h"

namespace {

// Drives one search from the root. search_start prepares the record, answers from the book or from
// a position without moves where it can, and otherwise calls aspiration_search for one depth after
// another; that repeats root_search with wider windows until the score is usable or a stop comes.
// root_search writes each finished move into s.lines, which carries the result and the printed
// text, and a sort value into the root list, which sets the move order of the next pass. Where
// tablebases judged the root, their scores rank above the search's in both. search_state_clear
// must run before the limits are filled in, as it resets them.
constexpr int EASY_MOVE_MARGIN = 150;
constexpr int SCORE_DROP_MARGIN = 30;
constexpr int ASPIRATION_DELTA = 12;
constexpr int ASPIRATION_MIN_DEPTH = 4;
constexpr int ASPIRATION_LIMIT = 15000;
constexpr int WINDOW_FULL = VALUE_MATE;
constexpr int PV_STORE_DEPTH = -127;
constexpr double REPORT_DELAY = 1.0;
constexpr int BASE_ORDER_MASK = 0x3FFF;
constexpr int BOOK_VALUE = 1;

double elapsed_ms() { return search_stats.elapsed * 1000.0; }

// The root counts as a node of the main thread but never polls: the poll comes from below.
void root_count_node(search_thread& t) {
  // A plain load and store, not an atomic add: a second thread writing the same counter would lose
  // counts, so the caller must own t.
  t.nodes.store(t.nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  --t.check_countdown;
}

// The text of a line for output: the whole PV when exact, else its first move.
void line_pv_text(const search_record& s, const best_line& line, char* text) {
  if (line.bound == BOUND_EXACT) {
    pv_to_string(line.pv, s.root.castling_notation, text);
    return;
  }
  const move first[2] = {static_cast<move>(line.move), MOVE_NONE};
  pv_to_string(first, s.root.castling_notation, text);
}

// Where the tables judged the root moves: the table score of a root move.
bool table_score(const search_record& s, int m, int& score) {
  // The score stays untouched when the move is not in the table list. root_order_by_table_scores
  // counts on this to keep its VALUE_NONE, and shown_value must not read its variable then.
  for (int i = 0; i < s.tb_root_scores.size; ++i) {
    if (s.tb_root_scores.moves[i] == m) {
      score = s.tb_root_scores.values[i];
      return true;
    }
  }
  return false;
}

bool root_judged_by_tables(const search_record& s) { return s.tb_root_scores.size > 0; }

// The value a line stands for: the search's, or where the tables judged the root, theirs (a mate
// the search proved kept).
int shown_value(const search_record& s, const best_line& line) {
  int table;
  if (!table_score(s, line.move, table)) return line.value;
  return syzygy_root_shown_score(line.value, line.bound == BOUND_EXACT, table);
}

bool line_is_empty(const best_line& line) {
  return line.move == MOVE_NONE || line.bound == BOUND_NONE;
}

// Whether `held` goes behind `next` in the line table: a lower value from an iteration not
// deeper. Where the tables judged the root, their result comes first (an empty line last): their
// score is exact at every depth.
bool line_behind(const search_record& s, const best_line& held, const best_line& next) {
  if (root_judged_by_tables(s)) {
    if (line_is_empty(next)) return false;
    if (line_is_empty(held)) return true;
    const int held_shown = shown_value(s, held), next_shown = shown_value(s, next);
    if (held_shown != next_shown) return held_shown < next_shown;
  }
  // Both tests must hold, so a shallower line cannot pass a deeper one by value alone. At depth 8
  // a held 20 goes behind a next 35; if that next line is from depth 7, the held line stays in
  // front.
  return held.value < next.value && held.depth <= next.depth;
}

// The exact form prints the whole variation and drops the bound word even where the line is a mere
// bound. The two notes in pv_printed let report_line_if_unseen decide whether to repeat the line,
// and in which form.
void print_line(search_record& s, int number, const best_line& line, bool exact_form) {
  s.pv_printed.shown_since_mark = true;
  s.pv_printed.exact_form = exact_form;
  char text[PV_TEXT_SIZE];
  int table = 0;
  const bool judged = table_score(s, line.move, table);
  // A score the tables give is exact whatever bound the search found for the move.
  const int bound = exact_form || judged ? BOUND_EXACT : line.bound;
  if (exact_form) {
    pv_to_string(line.pv, s.root.castling_notation, text);
  } else {
    line_pv_text(s, line, text);
  }
  const char* bound_word = bound == BOUND_LOWER   ? " lowerbound"
                           : bound == BOUND_UPPER ? " upperbound"
                                                  : "";
  const int value = shown_value(s, line);
  const int mate = mate_distance(value);
  const char* kind = mate != 0 ? "mate" : "cp";
  const int shown = mate != 0 ? mate : value;
  char wdl[WDL_TEXT_SIZE] = "";
  if (s.root.show_wdl) {
    // A table result is certain: no model of the engine's games.
    const wdl_per_mille w =
        judged ? wdl_of_result(syzygy_score_result(value)) : wdl_of_value(value);
    wdl_format(w, wdl, sizeof wdl);
  }
  uci_send(
      "info multipv %d depth %d seldepth %d score %s %d%s%s time %.0f nodes %lld tbhits %lld pv "
      "%s",
      number, line.depth, search_max_height(), kind, shown, bound_word, wdl, elapsed_ms(),
      static_cast<long long>(total_nodes()), tablebase_hits(), text);
}

void report_lines(search_record& s, bool swap_first) {
  update_search_stats();
  best_lines_sort(s, swap_first);
  int count = s.root_moves_all.size < s.root.multipv ? s.root_moves_all.size : s.root.multipv;
  if (count > BEST_LINES_SIZE) count = BEST_LINES_SIZE;
  for (int i = 0; i < count; ++i) {
    const best_line& line = s.lines[i];
    if (line.move == MOVE_NONE || line.bound == BOUND_NONE) continue;
    print_line(s, i + 1, line, false);
  }
  // last_value is set at the end of an iteration, so depth 1 has nothing to compare with. After a
  // value of 50, 21 is still steady and 20 is a drop. A drop also withdraws a limit already
  // reached, so the loop in search_start does not end on it.
  if (s.lines[0].depth > 1) {
    if (s.lines[0].value > s.root.last_value - SCORE_DROP_MARGIN) {
      s.root.score_drop = false;
    } else {
      s.root.score_drop = true;
      s.root.easy_move = false;
      s.root.limit_reached = false;
    }
  }
}

void report_depth(int depth) {
  uci_send("info depth %d seldepth %d time %.0f nodes %lld nps %.0f tbhits %lld", depth,
           search_max_height(), elapsed_ms(), static_cast<long long>(total_nodes()),
           search_stats.nodes_per_second, tablebase_hits());
}

void report_limited_line(search_record& s) {
  update_search_stats();
  const int chosen = strength_choice(s);
  const best_line& line = s.lines[chosen];
  if (line.move == MOVE_NONE) return;
  strength_note_shown(s, chosen);
  print_line(s, 1, line, true);
}

void report_refutation(const search_record& s, const best_line& line) {
  update_search_stats();
  char text[PV_TEXT_SIZE];
  pv_to_string(line.pv, s.root.castling_notation, text);
  uci_send("info time %.0f nodes %lld nps %.0f tbhits %lld cpuload %.0f refutation %s",
           elapsed_ms(), static_cast<long long>(total_nodes()), search_stats.nodes_per_second,
           tablebase_hits(), search_stats.cpu_load * 1000.0, text);
}

// Best table score first; moves of equal score keep their order (the values stay).
void root_order_by_table_scores(const search_record& s, move_list& list) {
  int scores[MAX_MOVES];
  for (int i = 0; i < list.size; ++i) {
    scores[i] = VALUE_NONE;
    table_score(s, list.moves[i], scores[i]);
  }
  // Insertion sort over three arrays moved in step. The strict comparison leaves ties alone:
  // scores 0, 50, 50 become 50, 50, 0 with the two 50s in their old order.
  for (int i = 1; i < list.size; ++i) {
    const move m = list.moves[i];
    const std::int16_t value = list.values[i];
    const int score = scores[i];
    int j = i;
    for (; j > 0 && scores[j - 1] < score; --j) {
      list.moves[j] = list.moves[j - 1];
      list.values[j] = list.values[j - 1];
      scores[j] = scores[j - 1];
    }
    list.moves[j] = m;
    list.values[j] = value;
    scores[j] = score;
  }
}

// Returns the best value, or 0 after a stop, when the number means nothing and the caller must
// look at stop_request first. A value at or beyond alpha or beta is a bound, which
// aspiration_search reads from s.lines[0].bound.
int root_search(search_record& s, move_list& list, board& b, int alpha, int beta, int depth,
                int mode) {
  search_thread& t = main_thread();
  root_count_node(t);
  // A fresh iteration drops the old sort values. After a failed window they stay, so moves the
  // repeated pass does not reach keep their value from the pass before.
  if (s.lines[0].bound == BOUND_NONE || s.lines[0].bound == BOUND_EXACT) {
    for (int i = 0; i < list.size; ++i) list.values[i] = VALUE_NONE;
  }
  int best = VALUE_NONE;
  move best_move = MOVE_NONE;
  int searched = 0;
  const int alpha0 = alpha;
  move child[HEIGHT_MAX];
  const bool checked = in_check(b);
  for (int i = 0; i < list.size; ++i) {
    const move m = list.moves[i];
    s.root.root_depth = depth;
    s.root.root_move = m;
    s.root.root_move_index = i;
    s.root.root_move_count = list.size;
    // Counted over the legal moves, not the cut list: one move left by searchmoves is a
    // restriction, not a forced reply to check.
    const bool single_reply = checked && s.root_moves_all.size == 1;
    const int new_depth = full_new_depth(depth, m, b, single_reply, true, checked);
    report_current_move(s);
    undo_info undo;
    make_move(b, m, undo);
    line_enter(t, 0, m, b.key);
    int v;
    // The first pv_lines moves get the full window; the others are first tested against alpha with
    // a window one point wide. With alpha 20 and beta 44 the child sees -21 to -20, and a result
    // of 21 or more earns a second search with -44 to -20. At depth 1 every move has the full
    // window, which gives the easy-move test real values to compare.
    if (mode == MODE_FIRST || searched < s.root.pv_lines) {
      v = -full_search(t, b, -beta, -alpha, new_depth, 1, child, PV_NODE, true);
    } else {
      v = -full_search(t, b, -alpha - 1, -alpha, new_depth, 1, child, CUT_NODE, true);
      if (v > alpha) {
        s.root.best_changed = true;
        s.root.easy_move = false;
        s.root.limit_reached = false;
        report_current_move(s);
        v = -full_search(t, b, -beta, -alpha, new_depth, 1, child, PV_NODE, true);
      }
    }
    unmake_move(b, m, undo);
    line_leave(t, 0);
    // Tested after the board and line are restored and before anything is recorded: the value of
    // an interrupted search is meaningless, and the lines of earlier moves stay usable.
    if (stop_request.load(std::memory_order_relaxed)) return 0;

    // Clamped to the window for sorting. With alpha 20 and beta 44, a first value of 30 stays 30
    // and one of 60 becomes 44; once alpha is 30, a later 25 is stored as 20, so the moves that
    // failed share one value and the stable sort leaves them in order.
    list.values[i] = static_cast<std::int16_t>(v > alpha ? (v < beta ? v : beta) : alpha0);
    best_line& line = s.lines[i];
    line.move = m;
    line.value = v;
    line.depth = depth;
    line.bound = v >= beta ? BOUND_LOWER : v <= alpha ? BOUND_UPPER : BOUND_EXACT;
    copy_line(line.pv, m, child);
    const bool failed_low = v <= alpha;

    if (mode != MODE_LIMITED) {
      const bool swap_first = s.root.root_failing && s.root.late_fail_high && i == 0 &&
                              mode == MODE_SINGLE && s.lines[0].bound == BOUND_EXACT &&
                              v == s.lines[1].value;
      if (searched < s.root.pv_lines || v > best) report_lines(s, swap_first);
    }
    if (v > best) {
      best = v;
      best_move = m;
    }
    if (v > alpha) {
      // With one line alpha follows the best value. With several it waits until pv_lines moves are
      // searched and then takes the value in slot pv_lines - 1; for three lines that is at the
      // third move. MODE_FIRST leaves alpha alone.
      if (mode == MODE_SINGLE) {
        alpha = v;
      } else if ((mode == MODE_MULTI || mode == MODE_LIMITED) && searched + 1 == s.root.pv_lines) {
        alpha = s.lines[s.root.pv_lines - 1].value;
      }
      if (v >= beta) {
        if (i > 0) {
          s.root.root_failing = true;
          s.root.late_fail_high = true;
        }
        break;
      }
      s.root.root_failing = false;
      s.root.late_fail_high = false;
    } else if (failed_low && i == 0) {
      // When even the first move stays at or below alpha, the other moves would be measured
      // against a bound set too high, so the pass ends and the window is widened downwards.
      s.root.root_failing = true;
      break;
    }
    if (s.root.show_refutations && line.bound == BOUND_UPPER) {
      update_search_stats();
      if (search_stats.elapsed >= REPORT_DELAY) report_refutation(s, line);
    }
    ++searched;
  }
  root_list_sort(list);
  // Runs after the sort by value, whose order survives among moves of equal table score: the
  // tables decide first, the search second.
  if (root_judged_by_tables(s)) root_order_by_table_scores(s, list);
  if (mode == MODE_MULTI) best_lines_sort(s, false);
  if (mode == MODE_LIMITED) report_limited_line(s);
  if (alpha0 < best && best < beta) {
    if (s.root.analyse_mode && s.lines[0].bound == BOUND_EXACT) {
      const int v = value_to_tt(best, 0);
      tt_store(b.key, best_move, depth, v, v, TT_EVAL_NONE);
    }
    store_pv_in_tt(s.lines[0].pv, b);
  }
  return best;
}

int widened(int delta) { return delta < WINDOW_FULL ? 2 * delta : delta; }

int aspiration_search(search_record& s, move_list& list, board& b, int depth, int mode) {
  int delta_low = ASPIRATION_DELTA, delta_high = ASPIRATION_DELTA;
  int alpha = -WINDOW_FULL, beta = WINDOW_FULL;
  const bool aspiration = mode == MODE_SINGLE && depth >= ASPIRATION_MIN_DEPTH &&
                          s.root.last_value >= -ASPIRATION_LIMIT &&
                          s.root.last_value <= ASPIRATION_LIMIT;
  if (aspiration) {
    alpha = s.root.last_value - ASPIRATION_DELTA;
    beta = s.root.last_value + ASPIRATION_DELTA;
  }
  int previous_value = 0;
  bool have_previous = false;
  int previous_best = MOVE_NONE;
  // Each failure moves the failing side on from where it stands, by a doubled step. After a last
  // value of 30 the window is 18 to 42; a fail high gives 42 + 24 = 66, the next 66 + 48 = 114,
  // while alpha stays 18. A value beyond ASPIRATION_LIMIT opens both sides at once.
  for (;;) {
    if (previous_value < -ASPIRATION_LIMIT || previous_value > ASPIRATION_LIMIT) {
      alpha = -WINDOW_FULL;
      beta = WINDOW_FULL;
    } else if (s.lines[0].bound == BOUND_UPPER) {
      delta_low = widened(delta_low);
      alpha = std::max(alpha - delta_low, -WINDOW_FULL);
    } else if (s.lines[0].bound == BOUND_LOWER) {
      delta_high = widened(delta_high);
      beta = std::min(beta + delta_high, WINDOW_FULL);
    }
    const int value = root_search(s, list, b, alpha, beta, depth, mode);
    if (stop_request.load(std::memory_order_relaxed)) return 0;
    if (have_previous && s.lines[0].move != previous_best) {
      delta_low = ASPIRATION_DELTA;
      delta_high = ASPIRATION_DELTA;
    }
    const bool window_full = alpha <= -WINDOW_FULL && beta >= WINDOW_FULL;
    if (s.lines[0].bound == BOUND_EXACT || !aspiration || depth < ASPIRATION_MIN_DEPTH ||
        window_full)
      return value;
    have_previous = true;
    previous_best = s.lines[0].move;
    previous_value = value;
  }
}

void search_init(search_record& s, move_list& list, board& b, const search_options& options) {
  // full_search returns the draw value of the side to move, so the two must be opposite: with a
  // contempt of 10, a draw is worth 10 to the root side and -10 to the other.
  draw_value[b.side_to_move] = options.contempt;
  draw_value[b.side_to_move ^ 1] = -options.contempt;
  // The order matters: the root filter reads the Nalimov settings copied here, and learn_replay is
  // handed tt_store before root_order probes the table for a move to put first.
  nalimov_settings_copy(options);
  syzygy_search_begin(options);
  s.root.tb_root_filter =
      syzygy_root_filter(b, list, nalimov_settings.largest, s.tb_root_moves, s.tb_root_scores);
  s.root.pv_lines = s.root.strength_limited ? strength.lines : s.root.multipv;
  search_thread_count = configured_threads();
  if (options.learning) learn_replay(tt_store);
  root_order(list, b);
  if (root_judged_by_tables(s)) root_order_by_table_scores(s, list);
}

// The root moves the search may choose from: those a "searchmoves" list names (and the last),
// or those that keep the tablebase result, with one line or several and in strength-limited
// play alike. Every line then belongs to a move that may be played, from the first iteration on.
void root_cut(search_record& s, move_list& list) {
  if (s.limits.searchmoves_given) {
    root_keep_moves(list, s.limits.searchmoves, true);
  } else if (s.root.tb_root_filter) {
    root_keep_moves(list, s.tb_root_moves, false);
  }
  s.root.root_move_count = list.size;
}

bool root_has_no_move(search_record& s, const board& b) {
  if (s.root_moves_all.size > 0) return false;
  const bool mated = in_check(b);
  best_line& line = s.lines[0];
  line.move = MOVE_NONE;
  line.value = mated ? -VALUE_MATE : 0;
  line.depth = 0;
  line.bound = BOUND_EXACT;
  line.pv[0] = MOVE_NONE;
  s.root.root_move_count = 0;
  update_search_stats();
  // No model here: mated is lost, stalemate drawn.
  const char* wdl = !s.root.show_wdl ? "" : mated ? " wdl 0 0 1000" : " wdl 0 1000 0";
  uci_send("info depth 0 score %s 0%s", mated ? "mate" : "cp", wdl);
  return true;
}

// The book's move becomes the result: one exact line of depth 1 and value 1, no search.
bool play_book_move(search_record& s, board& b) {
  const move m = book_choose_move(b);
  if (m == MOVE_NONE) return false;
  best_line& line = s.lines[0];
  line.move = m;
  line.value = BOOK_VALUE;
  line.depth = 1;
  line.bound = BOUND_EXACT;
  line.pv[0] = m;
  line.pv[1] = MOVE_NONE;
  s.root.root_move_count = 1;
  update_search_stats();
  print_line(s, 1, line, false);
  uci_send("info string book move");
  return true;
}

// An exact result whose score fell late, or any exact result of an analysed game position.
bool learning_worth_storing(const search_record& s, const board& root_position, bool learning) {
  if (!learning || s.lines[0].bound != BOUND_EXACT) return false;
  return s.root.score_drop || s.root.score_drop_previous ||
         (root_position.halfmove_clock > 0 && s.root.analyse_mode);
}

}  // namespace

void search_mark_ponderhit(search_record& s) { s.pv_printed.shown_since_mark = false; }

void report_line_if_unseen(search_record& s, int index) {
  if (s.pv_printed.shown_since_mark) return;
  const best_line& line = s.lines[index];
  if (line.move == MOVE_NONE || line.bound == BOUND_NONE) return;
  print_line(s, 1, line, s.pv_printed.exact_form);
}

move root_fallback_move(const search_record& s) {
  return s.root_list.size > 0 ? s.root_list.moves[0] : MOVE_NONE;
}

// Mate scores count single moves of either side, the output full moves: VALUE_MATE - 1 and
// VALUE_MATE - 3 give 1 and 2, and -VALUE_MATE + 2 gives -1. -VALUE_MATE itself gives 0, the same
// as no mate; root_has_no_move writes its mate 0 without this function.
int mate_distance(int value) {
  if (value < -VALUE_EVAL_LIMIT) return (value + VALUE_MATE) / -2;
  if (value > VALUE_EVAL_LIMIT) return (VALUE_MATE + 1 - value) / 2;
  return 0;
}

void best_lines_sort(search_record& s, bool swap_first) {
  int count = s.root.root_move_count;
  if (count > BEST_LINES_SIZE) count = BEST_LINES_SIZE;
  // Writes one slot past the counted lines, so a full table needs BEST_LINES_SIZE + 1 of them. The
  // sentinel ends the inner loop below, which has no index test: no line goes behind an empty one
  // or behind a value under every real one.
  best_line& sentinel = s.lines[count];
  sentinel.move = MOVE_NONE;
  sentinel.value = VALUE_LINE_EMPTY;
  sentinel.depth = DEPTH_LINE_EMPTY;
  sentinel.bound = BOUND_NONE;
  sentinel.pv[0] = MOVE_NONE;
  if (swap_first && count >= 2) {
    static best_line spare;
    spare = s.lines[0];
    s.lines[0] = s.lines[1];
    s.lines[1] = spare;
  }
  // Static, so shared between calls: two sorts must not run at the same time. At equal depth,
  // values 10, 30, 20 come out as 30, 20, 10.
  static best_line held;
  for (int i = count - 2; i >= 0; --i) {
    if (!line_behind(s, s.lines[i], s.lines[i + 1])) continue;
    held = s.lines[i];
    int j = i;
    while (line_behind(s, held, s.lines[j + 1])) {
      s.lines[j] = s.lines[j + 1];
      ++j;
    }
    s.lines[j] = held;
  }
}

void root_list_sort(move_list& list) { move_list_sort(list); }

// Recurses to the first move that is not ok and stores on the way back, after each unmake, so key
// and evaluation belong to the position the move is played from. The entry has no bounds:
// table_cutoff passes over it, and it supplies a move and an evaluation.
void store_pv_in_tt(const move* pv, board& b) {
  const move m = pv[0];
  if (!move_is_ok(m)) return;
  undo_info undo;
  make_move(b, m, undo);
  store_pv_in_tt(pv + 1, b);
  unmake_move(b, m, undo);
  const int eval = in_check(b) ? TT_EVAL_NONE : evaluate(b, 0);
  tt_store(b.key, m, PV_STORE_DEPTH, TT_MIN_NONE, TT_MAX_NONE, eval);
}

void root_order(move_list& list, board& b) {
  for (int i = 0; i < list.size; ++i) {
    const int m = list.moves[i];
    // Puts the low 12 bits of the move above bits 12 and 13 and negates, so the descending sort
    // yields rising keys: 0x1001 has key 5 and comes before 0x0002 with key 8. The largest key,
    // 16383, fits the 16-bit value.
    list.values[i] = static_cast<std::int16_t>(-(((m * 4) & BASE_ORDER_MASK) | ((m >> 12) & 3)));
  }
  move_list_sort(list);
  tt_hit e;
  const move table_move = tt_probe(b.key, e) ? e.best_move : MOVE_NONE;
  note_moves(main_thread(), list, b, 0, table_move);
  move_list_sort(list);
}

void search_state_clear(search_record& s) {
  for (best_line& line : s.lines) {
    line.move = MOVE_NONE;
    line.value = 0;
    line.depth = 0;
    line.bound = BOUND_NONE;
    line.pv[0] = MOVE_NONE;
  }
  s.root = root_state{};
  s.tb_root_scores.size = 0;
  s.limits = search_limits_record{};
  stop_request.store(false, std::memory_order_relaxed);
  search_stats_reset();
}

void search_start(search_record& s, board& b, const notation& castling) {
  const search_options options = search_options_now();
  search_stats_cap_load(options.threads);
  s.pv_printed.shown_since_mark = false;
  search_poll_register(s);
  s.root.position = &b;
  s.root.castling_notation = castling;
  s.root.show_current_line = options.show_current_line;
  s.root.threads = configured_threads();
  s.root.show_refutations = options.show_refutations;
  s.root.strength_limited = strength_begin(b, options.limit_strength, options.elo);
  s.root.analyse_mode = options.analyse_mode;
  s.root.show_wdl = options.show_wdl;
  if (options.own_book && !s.limits.infinite && play_book_move(s, b)) return;
  generate_legal_moves(s.root_moves_all, b);
  // The line table has one slot per root move: a constructed position with more moves than
  // that keeps only the first ones.
  if (s.root_moves_all.size > BEST_LINES_SIZE) s.root_moves_all.size = BEST_LINES_SIZE;
  if (s.root_moves_all.size < 2) {
    s.limits.depth_limited = true;
    s.limits.depth_limit = ONE_REPLY_DEPTH;
  }
  s.root_list = s.root_moves_all;
  // A limited search shows one line, the one it plays.
  s.root.multipv = s.root.strength_limited ? 1 : std::min(options.multi_pv, BEST_LINES_SIZE);
  s.root.root_move_count = s.root_list.size;
  s.search_board = b;

  the_search_timer = search_timer{0.0, 0.0, 0.0, 0.0, false};
  timer_begin();
  tt_new_search();
  ordering_clear();
  // This return and the book's come before threads_wake, so neither needs threads_park.
  if (root_has_no_move(s, b)) return;
  threads_wake();
  // Must come before root_cut, which reads the tablebase verdict that search_init obtains for the
  // uncut list.
  search_init(s, s.root_list, s.search_board, options);
  root_cut(s, s.root_list);

  for (int depth = 1; depth <= MAX_DEPTH; ++depth) {
    uci_send("info depth %d", depth);
    s.root.score_drop = false;
    s.root.best_changed = false;
    s.root.root_failing = false;
    s.root.late_fail_high = false;
    s.search_board = b;
    const int mode = depth == 1                ? MODE_FIRST
                     : s.root.strength_limited ? MODE_LIMITED
                     : s.root.multipv < 2      ? MODE_SINGLE
                                               : MODE_MULTI;
    aspiration_search(s, s.root_list, s.search_board, depth, mode);
    update_search_stats();
    report_depth(depth);
    s.root.can_stop = true;
    if (depth == 1) {
      // root_search left the list sorted: a depth-1 value of 200 against 50 marks an easy move,
      // 200 against 51 does not. A score drop or a new best move takes the mark away later.
      if (s.root_list.size >= 2 &&
          s.root_list.values[0] >= s.root_list.values[1] + EASY_MOVE_MARGIN)
        s.root.easy_move = true;
    } else {
      s.root.score_drop_previous = s.root.score_drop;
      s.root.score_drop = false;
    }
    // Taken from the line, not from aspiration_search, which returns 0 on a stop. It centres the
    // next window and is the reference for a score drop.
    s.root.last_value = s.lines[0].value;
    iteration_limits(s, depth);
    if (s.root.can_stop && (stop_request.load(std::memory_order_relaxed) ||
                            (s.root.limit_reached && !s.limits.infinite))) {
      update_search_stats();
      break;
    }
  }
  // A stop inside root_search skips its closing report, so the move chosen for limited play may
  // not have been printed yet.
  if (s.root.strength_limited && !strength_choice_shown(s)) report_limited_line(s);
  threads_park();
  if (learning_worth_storing(s, b, options.learning)) {
    const best_line& best = s.lines[0];
    learn_store_pv(s.search_board, best.depth, 0, best.pv, best.value, value_to_tt);
  }
}
