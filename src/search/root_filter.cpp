#include "search/root_filter.h"

#include <algorithm>

#include "board/makemove.h"
#include "knowledge/syzygy.h"
#include "search/tablebase_node.h"

namespace {

constexpr int FIFTY_MOVE_PLIES = 100;
// Plies a won root keeps in hand below the fifty-move limit while it has the choice: the tables
// may give a distance one ply short.
constexpr int CLOCK_MARGIN = 2;
constexpr int ROOT_CHILD_HEIGHT = 1;
// The WDL values alone filter no root with this many moves or fewer.
constexpr int WDL_FILTER_MIN_MOVES = 2;

// Makes each root move in turn and lets `judge(i)` look at the position it leads to; false as
// soon as a judgement fails (a table is missing).
template <typename Judge>
bool judge_moves(board& b, const move_list& root_list, Judge judge) {
  for (int i = 0; i < root_list.size; ++i) {
    const move m = root_list.moves[i];
    undo_info undo;
    make_move(b, m, undo);
    const bool known = judge(i);
    unmake_move(b, m, undo);
    if (!known) return false;
  }
  return true;
}

// Every root move with its table score in `scores`, in list order; those that keep the best
// result in `kept`.
template <typename Score, typename Keeps>
void list_judgements(const move_list& root_list, Score score, Keeps keeps, move_list& kept,
                     move_list& scores) {
  scores.size = 0;
  kept.size = 0;
  for (int i = 0; i < root_list.size; ++i) {
    const move m = root_list.moves[i];
    scores.moves[scores.size] = m;
    scores.values[scores.size++] = static_cast<std::int16_t>(score(i));
    if (keeps(i)) kept.moves[kept.size++] = m;
  }
}

// What a root move leads to by the distance-to-zeroing tables, for the side that plays it.
struct move_outcome {
  int result;  // WDL_LOSS .. WDL_WIN, the fifty-move rule applied to the clock after the move
  int plies;   // from the root to the next zeroing move (or the mate)
};

// The outcome of the move just made on `b`; false when a table is missing.
bool outcome_after_move(board& b, move_outcome& out) {
  move_list replies;
  generate_legal_moves(replies, b);
  if (replies.size == 0) {
    out.result = in_check(b) ? WDL_WIN : WDL_DRAW;
    out.plies = 1;
    return true;
  }
  bool success;
  const int dtz = -syzygy_probe_dtz(b, success);  // the mover's view
  syzygy_counters_add(success);
  if (!success) return false;
  const int distance = dtz < 0 ? -dtz : dtz;
  const bool zeroed = b.halfmove_clock == 0;
  out.plies = zeroed && dtz > 0 ? 1 : distance + 1;
  if (dtz == 0) {
    out.result = WDL_DRAW;
  } else {
    const bool in_time = distance + b.halfmove_clock <= FIFTY_MOVE_PLIES;
    out.result =
        dtz > 0 ? (in_time ? WDL_WIN : WDL_CURSED_WIN) : (in_time ? WDL_LOSS : WDL_BLESSED_LOSS);
    if (!syzygy_settings.fifty_move_rule) out.result = wdl_without_fifty_move_rule(out.result);
  }
  return true;
}

// The root table score of an outcome: wins nearer their zeroing higher, losses that last longer
// higher, both below every mate; the fifty-move results as the search scores them.
int outcome_score(const move_outcome& o, int men, int nalimov_largest) {
  return syzygy_search_score(o.result, men, nalimov_largest, o.plies);
}

// Whether the move keeps the best result; among wins, those that leave the clock a margin
// while the fastest one does.
bool keeps_best(const move_outcome& o, int best, int fastest_win, int clock) {
  if (o.result != best) return false;
  if (best != WDL_WIN || !syzygy_settings.fifty_move_rule) return true;
  const int roomy = FIFTY_MOVE_PLIES - clock - CLOCK_MARGIN;
  return o.plies <= (fastest_win > roomy ? fastest_win : roomy);
}

// Ranks the root moves by the distance-to-zeroing tables: false when they do not cover the
// root. `scores` then holds every root move with its table score.
bool rank_by_distance(board& b, const move_list& root_list, int nalimov_largest, move_list& kept,
                      move_list& scores) {
  bool success;
  syzygy_probe_dtz(b, success);
  if (!success) return false;
  move_outcome outcomes[MAX_MOVES];
  if (!judge_moves(b, root_list, [&](int i) { return outcome_after_move(b, outcomes[i]); }))
    return false;
  int best = WDL_LOSS;
  int fastest_win = FIFTY_MOVE_PLIES * 2;
  for (int i = 0; i < root_list.size; ++i) {
    if (outcomes[i].result > best) best = outcomes[i].result;
    if (outcomes[i].result == WDL_WIN && outcomes[i].plies < fastest_win)
      fastest_win = outcomes[i].plies;
  }
  const int men = b.man_count, clock = b.halfmove_clock;
  list_judgements(
      root_list, [&](int i) { return outcome_score(outcomes[i], men, nalimov_largest); },
      [&](int i) { return keeps_best(outcomes[i], best, fastest_win, clock); }, kept, scores);
  return true;
}

// The WDL value of the move just made on `b` for the side that played it, the fifty-move rule
// applied as the search applies it; false when a table is missing.
bool wdl_after_move(board& b, int& wdl) {
  move_list replies;
  generate_legal_moves(replies, b);
  if (replies.size == 0) {
    wdl = in_check(b) ? WDL_WIN : WDL_DRAW;
    return true;
  }
  bool success;
  wdl = -syzygy_probe_wdl(b, success);
  if (!success) return false;
  if (!syzygy_settings.fifty_move_rule) wdl = wdl_without_fifty_move_rule(wdl);
  return true;
}

// Judges the root moves by their WDL values: false when a table is missing. Filters (true) with
// more than two moves of which one does not lose: `kept` then holds the best ones.
bool rank_by_wdl(board& b, const move_list& root_list, int nalimov_largest, move_list& kept,
                 move_list& scores, bool& filtered) {
  int results[MAX_MOVES];
  if (!judge_moves(b, root_list, [&](int i) { return wdl_after_move(b, results[i]); }))
    return false;
  int best = WDL_LOSS;
  for (int i = 0; i < root_list.size; ++i) best = std::max(best, results[i]);
  const int men = b.man_count;
  list_judgements(
      root_list,
      [&](int i) {
        return syzygy_search_score(results[i], men, nalimov_largest, ROOT_CHILD_HEIGHT);
      },
      [&](int i) { return results[i] == best; }, kept, scores);
  filtered = root_list.size > WDL_FILTER_MIN_MOVES && best > WDL_LOSS;
  return true;
}

}  // namespace

void root_keep_moves(move_list& list, const move_list& wanted, bool keep_last) {
  int kept = 0;
  for (int i = 0; i < list.size; ++i) {
    const bool last = keep_last && i == list.size - 1;
    if (!last && !move_in_list(wanted, list.moves[i])) continue;
    list.moves[kept] = list.moves[i];
    list.values[kept] = list.values[i];
    ++kept;
  }
  list.size = kept;
}

bool syzygy_root_filter(board& b, move_list& root_list, int nalimov_largest, move_list& kept,
                        move_list& scores) {
  scores.size = 0;
  kept.size = 0;
  if (!syzygy_settings.enabled || b.man_count > syzygy_settings.largest || root_list.size == 0)
    return false;
  if (rank_by_distance(b, root_list, nalimov_largest, kept, scores)) {
    // Every move losing within the clock leaves nothing to choose: the search goes on unfiltered.
    return kept.size < root_list.size;
  }
  bool filtered = false;
  if (!rank_by_wdl(b, root_list, nalimov_largest, kept, scores, filtered)) {
    scores.size = 0;
    kept.size = 0;
  }
  return filtered;
}

int syzygy_root_shown_score(int search_value, bool exact, int table_score) {
  const bool proven_mate =
      exact && (search_value > VALUE_EVAL_LIMIT || search_value < -VALUE_EVAL_LIMIT);
  const int result = syzygy_score_result(table_score);
  const bool same_direction =
      (result == WDL_WIN && search_value > 0) || (result == WDL_LOSS && search_value < 0);
  return proven_mate && same_direction ? search_value : table_score;
}
