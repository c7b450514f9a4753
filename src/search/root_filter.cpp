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
  int best = WDL_LOSS;
  int fastest_win = FIFTY_MOVE_PLIES * 2;
  for (int i = 0; i < root_list.size; ++i) {
    const move m = root_list.moves[i];
    undo_info undo;
    make_move(b, m, undo);
    const bool known = outcome_after_move(b, outcomes[i]);
    unmake_move(b, m, undo);
    if (!known) return false;
    if (outcomes[i].result > best) best = outcomes[i].result;
    if (outcomes[i].result == WDL_WIN && outcomes[i].plies < fastest_win)
      fastest_win = outcomes[i].plies;
  }
  scores.size = 0;
  kept.size = 0;
  for (int i = 0; i < root_list.size; ++i) {
    const move m = root_list.moves[i];
    scores.moves[scores.size] = m;
    scores.values[scores.size++] =
        static_cast<std::int16_t>(outcome_score(outcomes[i], b.man_count, nalimov_largest));
    if (keeps_best(outcomes[i], best, fastest_win, b.halfmove_clock)) kept.moves[kept.size++] = m;
  }
  return true;
}

// The WDL filter's choice again with cursed wins as wins and blessed losses as losses, from the
// WDL values the root probe left in the root list.
bool refilter_without_fifty_move_rule(const move_list& root_list, move_list& kept) {
  int best = WDL_LOSS;
  for (int i = 0; i < root_list.size; ++i)
    best = std::max(best, wdl_without_fifty_move_rule(root_list.values[i]));
  if (best == WDL_LOSS) return false;
  kept.size = 0;
  for (int i = 0; i < root_list.size; ++i) {
    if (wdl_without_fifty_move_rule(root_list.values[i]) == best)
      kept.moves[kept.size++] = root_list.moves[i];
  }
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
  if (!syzygy_settings.enabled || b.man_count > syzygy_settings.largest) return false;
  if (root_list.size >= 2 && rank_by_distance(b, root_list, nalimov_largest, kept, scores)) {
    // Every move losing within the clock leaves nothing to choose: the search goes on unfiltered.
    return kept.size < root_list.size;
  }
  scores.size = 0;
  int root_score;
  const bool filtered = syzygy_root_probe(b, root_score, root_list, kept);
  if (!filtered || syzygy_settings.fifty_move_rule) return filtered;
  return refilter_without_fifty_move_rule(root_list, kept);
}

int syzygy_root_shown_score(int search_value, int table_score) {
  const bool same_decided =
      (search_value > SYZYGY_DECIDED_SCORE && table_score > SYZYGY_DECIDED_SCORE) ||
      (search_value < -SYZYGY_DECIDED_SCORE && table_score < -SYZYGY_DECIDED_SCORE);
  return same_decided ? search_value : table_score;
}
