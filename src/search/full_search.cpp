// Full-width search: node entry, the pruning before the move loop (razoring, static null move,
// null move), internal iterative deepening, the move loop and node end; the null-move
// verification search.
#include "search/full_search.h"

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/caches.h"
#include "eval/endgames.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/move_rules.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/parallel.h"
#include "search/quiescence.h"
#include "search/state.h"
#include "search/tablebase_node.h"
#include "search/tt.h"

namespace {

// Searches one node to a given depth and returns its value from the mover's side, with the best
// line in pv. Draw rules, the hash table and the tablebases can settle a node before a move is
// made; after them the static value decides whether a shallow test or a null move can stand in for
// the move loop. What remains goes through the picker, each move searched between make_move and
// unmake_move, and the result feeds the history and the table. An aborted search returns values
// without meaning, so the abort is tested before a result is used or stored.
constexpr int CALM_LIMIT = 15000;       // static values above this are not trusted for pruning
constexpr int NULL_BETA_LIMIT = 24232;  // null move only with a beta well inside the eval range
constexpr int NULL_VALUE_CAP = 24488;   // no unverified mate score from a null move
constexpr int NULL_MARGIN = 20;         // static value over beta needed at shallow depths
constexpr int NULL_REDUCTION = 4;       // child depth = depth - 4
constexpr int NULL_VERIFY_DEPTH = 5;    // verification above this depth, at depth - 5
constexpr int NULL_DEEP_DEPTH = 4;      // above this, s >= beta suffices
constexpr int SHALLOW_DEPTH = 4;        // razoring and static null below this
constexpr int IID_DEPTH = 3;
constexpr int IID_REDUCTION = 2;

// Indexed by depth. Entry 0 is not reached, as full_search sends depths below 1 to the quiescence
// search.
constexpr int RAZOR_MARGIN[SHALLOW_DEPTH] = {30000, 210, 410, 610};
constexpr int STATIC_NULL_MARGIN[SHALLOW_DEPTH] = {30000, 210, 410, 610};

// A side with a bare king is often in zugzwang, where having to move is worse than passing, and
// null-move reasoning fails there.
bool has_piece_besides_king(const board& b) { return b.piece_count[b.side_to_move] > 1; }

bool beta_in_eval_range(int beta) { return beta <= VALUE_EVAL_LIMIT && beta >= -VALUE_EVAL_LIMIT; }

// Mover's view of the cached evaluation, tempo included.
int static_value_of(const board& b, const search_thread& t) { return evaluate(b, t.index); }

// A table entry that decides a non-PV node: its value in `value`.
bool table_cutoff(search_thread& t, const tt_hit& e, const board& b, int depth, int height,
                  int alpha, int beta, int& value) {
  if (e.min_value == TT_MIN_NONE && e.max_value == TT_MAX_NONE) return false;
  // A lower bound above the evaluation range is a proven win and holds whatever depth found it, so
  // it counts as deep enough; the next line does the same for a proven loss.
  const int min_d = e.min_value > VALUE_EVAL_LIMIT ? depth : e.min_depth;
  const int max_d = e.max_value < -VALUE_EVAL_LIMIT ? depth : e.max_depth;
  int lo = 0, hi = 0;
  if (min_d >= depth) {
    lo = value_from_tt(e.min_value, height);
    // When both bounds exist, the shallower one may not cut. For depth 6, a minimum from depth 8
    // decides against a maximum from depth 7, but not against one from depth 9.
    if (lo >= beta && (e.max_value == TT_MAX_NONE || min_d >= max_d)) {
      if (move_is_ok(e.best_move) && min_d == e.move_depth) good_move(t, b, height, e.best_move);
      value = lo;
      return true;
    }
  }
  if (max_d >= depth) {
    hi = value_from_tt(e.max_value, height);
    if (hi <= alpha && (e.min_value == TT_MIN_NONE || max_d >= min_d)) {
      value = hi;
      return true;
    }
  }
  if (min_d >= depth && max_d >= depth && lo == hi && min_d == max_d) {
    value = lo;
    return true;
  }
  return false;
}

// Reduced search of the node that produced a null-move cutoff.
int null_verify_search(search_thread& t, board& b, int alpha, int beta, int depth, int height,
                       move* pv, move table_move, int static_value) {
  // Leaves out the draw, table and tablebase tests, which full_search has already passed for this
  // same node. The depth arrives reduced by the caller.
  search_node_enter(t, height);
  pv[0] = MOVE_NONE;
  if (search_aborted(t)) return 0;
  check_info checks;
  compute_checks(b, checks);
  move_picker picker;
  sort_init(t, picker, b, checks, depth, height, table_move);

  const int entry_alpha = alpha;
  int best = VALUE_NONE;
  move best_move = MOVE_NONE;
  int searched = 0;
  move played[HEIGHT_MAX];
  move child[HEIGHT_MAX];
  const move_node node = move_node_of(depth, static_value, table_move, false, false, false);
  for (move m = next_move(t, picker); m != MOVE_NONE; m = next_move(t, picker)) {
    const int new_depth = move_new_depth(node, m, b);
    const int search_depth =
        depth > 0 ? move_search_depth(node, m, b, new_depth, searched, picker.class_value)
                  : new_depth;
    undo_info undo;
    make_move(b, m, undo);
    line_enter(t, height, m, b.key);
    int v;
    if (searched == 0) {
      v = -full_search(t, b, -beta, -alpha, search_depth, height + 1, child, ALL_NODE, true);
    } else {
      v = -full_search(t, b, -alpha - 1, -alpha, search_depth, height + 1, child, CUT_NODE, true);
      // Reaching beta at reduced depth proves little, so the move must hold at its full depth,
      // first with the narrow window and then with the whole one.
      if (v >= beta && search_depth < new_depth) {
        v = -full_search(t, b, -alpha - 1, -alpha, new_depth, height + 1, child, ALL_NODE, true);
        if (v >= beta)
          v = -full_search(t, b, -beta, -alpha, new_depth, height + 1, child, ALL_NODE, true);
      }
    }
    unmake_move(b, m, undo);
    line_leave(t, height);
    if (searched < HEIGHT_MAX) played[searched] = m;
    ++searched;
    if (search_aborted(t)) break;
    if (raise_best(v, m, child, pv, best, alpha, best_move, beta)) break;
  }
  const int result = best == VALUE_NONE ? 0 : best;
  if (search_aborted(t)) return result;
  if (best_move != MOVE_NONE && !move_is_capture_or_promotion(best_move, b))
    history_update(t, b, depth, height, best_move, searched, played, result >= beta, false);
  if (depth > 0) store_result(b, best_move, depth, result, entry_alpha, beta, height, static_value);
  return result;
}

}  // namespace

int full_search(search_thread& t, board& b, int alpha, int beta, int depth, int height, move* pv,
                int node_type, bool null_allowed) {
  if (depth < 1) return quiescence_search(t, b, alpha, beta, 0, height, pv, node_type);
  search_node_enter(t, height);
  pv[0] = MOVE_NONE;
  if (search_aborted(t)) return 0;
  // Comes before the table probe: a draw by rule can depend on the moves that led here, which an
  // entry keyed by position does not know.
  if (draw_by_rule(b)) return draw_value[b.side_to_move];
  if (recognised_draw(b, t.index)) return draw_value[b.side_to_move];

  // Mate-distance pruning.
  int cut_value = 0;
  if (mate_distance_cut(b, height, alpha, beta, cut_value)) return cut_value;

  // Transposition table.
  move table_move = MOVE_NONE;
  int table_eval = VALUE_NONE;
  tt_hit e;
  if (tt_probe(b.key, e)) {
    table_move = e.best_move;
    table_eval = e.eval;
    int value;
    // A PV node takes the table's move but not its cutoff, so its line is searched out instead of
    // ending at an entry.
    if (node_type != PV_NODE && table_cutoff(t, e, b, depth, height, alpha, beta, value))
      return value;
  }
  // Tablebase probes: Nalimov, then Syzygy right after a capture or a pawn move.
  int tablebase_value;
  if (nalimov_node_probe(b, alpha, beta, depth, height, node_type, tablebase_value))
    return tablebase_value;
  if (syzygy_search_probe(b, depth, height, nalimov_settings.largest, tablebase_value)) {
    tt_store(b.key, MOVE_NONE, depth, tablebase_value, tablebase_value, TT_EVAL_NONE);
    return tablebase_value;
  }
  const int entry_alpha = alpha;

  check_info checks;
  compute_checks(b, checks);
  const bool in_check = checks.count > 0;
  int s = table_eval;
  if (!in_check && s == VALUE_NONE) s = static_value_of(b, t);
  if (height > LAST_SEARCHED_HEIGHT) return in_check ? 0 : s;

  const bool pv_node = node_type == PV_NODE;
  int best = VALUE_NONE;
  move best_move = MOVE_NONE;
  int searched = 0;
  move played[HEIGHT_MAX];
  move child[HEIGHT_MAX];
  bool null_cutoff = false;

  // Razoring.
  if (depth < SHALLOW_DEPTH && !pv_node && !in_check && !null_allowed && s < CALM_LIMIT &&
      table_move == MOVE_NONE && beta_in_eval_range(beta)) {
    // At depth 2 with beta 100 the margin is 410: a static value below -310 goes to quiescence
    // with the window -311 to -310, and a result still below -310 is returned. A pawn close to
    // promotion can leap over the margin, so it rules this out.
    const int margin = RAZOR_MARGIN[depth];
    if (s + margin < beta &&
        (pawn_probe(b, t.index).pawn_flags[b.side_to_move] & PAWN_ON_SEVENTH) == 0) {
      const int v =
          quiescence_search(t, b, beta - margin - 1, beta - margin, 0, height, pv, node_type);
      if (v < beta - margin) return v;
    }
  }
  // Static null-move pruning.
  if (depth < SHALLOW_DEPTH && !pv_node && null_allowed && !in_check && s < CALM_LIMIT &&
      beta_in_eval_range(beta) && has_piece_besides_king(b)) {
    // At depth 1 the margin is 210: with beta 50, a static value of 300 returns 90, while 259
    // falls one short and the moves are searched.
    const int margin = STATIC_NULL_MARGIN[depth];
    if (s - margin >= beta) return s - margin;
  }
  // Null move.
  if (depth >= 2 && !pv_node && null_allowed && !in_check && beta <= NULL_BETA_LIMIT &&
      beta >= -NULL_BETA_LIMIT && has_piece_besides_king(b) &&
      (s >= beta + NULL_MARGIN || (depth > NULL_DEEP_DEPTH && s >= beta))) {
    // Passes the turn and asks whether the position still holds beta, with a window one point
    // wide. With beta 50, depth 3 needs a static value of 70 to get here, depth 5 just 50. The
    // false in the call forbids a second pass in a row.
    undo_info undo;
    make_null_move(b, undo);
    line_enter(t, height, MOVE_NULL, b.key);
    int v = -full_search(t, b, -beta, 1 - beta, depth - NULL_REDUCTION, height + 1, child,
                         -node_type, false);
    unmake_null_move(b, undo);
    line_leave(t, height);
    if (v >= beta && !search_aborted(t)) {
      if (v > NULL_VALUE_CAP) v = NULL_VALUE_CAP;
      // Deeper nodes confirm the cutoff with real moves: depth 8 is verified at depth 3. This
      // replaces v, so beta is tested again below, and a failed verification leaves the node to
      // the ordinary move loop.
      if (depth > NULL_VERIFY_DEPTH)
        v = null_verify_search(t, b, alpha, beta, depth - NULL_VERIFY_DEPTH, height, pv, table_move,
                               s);
      if (v >= beta) {
        best = v;
        pv[0] = MOVE_NONE;
        null_cutoff = true;
      }
    }
  }
  // Internal iterative deepening.
  if (!null_cutoff && depth >= IID_DEPTH && pv_node && table_move == MOVE_NONE) {
    // Searches this same node at lower depth to find a first move to try. The value is dropped and
    // pv is just borrowed, so it is emptied again.
    full_search(t, b, alpha, beta, depth - IID_REDUCTION, height, pv, PV_NODE, true);
    if (pv[0] != MOVE_NONE) table_move = pv[0];
    pv[0] = MOVE_NONE;
  }

  if (!null_cutoff) {
    move_picker picker;
    sort_init(t, picker, b, checks, depth, height, table_move);
    const bool single_reply = in_check && picker.list.size == 1;
    const move_node node = move_node_of(depth, s, table_move, pv_node, in_check, single_reply);
    // Once every quiet move that is not extended would be pruned, the picker need not prefetch
    // their children; the few searched anyway load theirs before the move is made.
    const auto next = [&] {
      picker.quiets_pruned = quiet_moves_pruned(node, searched, alpha);
      return next_move(t, picker);
    };
    for (move m = next(); m != MOVE_NONE; m = next()) {
      const int class_value = picker.class_value;
      const int new_depth = move_new_depth(node, m, b);
      const int search_depth = move_search_depth(node, m, b, new_depth, searched, class_value);
      int futility_value;
      if (move_pruned(node, m, b, new_depth, searched, class_value, alpha, futility_value)) {
        // A pruned move can still supply a bound. Raising best with it also keeps a node whose
        // moves were all pruned this way from being taken for mate or stalemate after the loop.
        if (futility_value != VALUE_NONE) {
          if (futility_value > best) best = futility_value;
          pv[0] = MOVE_NONE;
        }
        continue;
      }
      if (!picker.prefetched) next_move_prefetch(t, picker, m);

      undo_info undo;
      make_move(b, m, undo);
      line_enter(t, height, m, b.key);
      const int v = move_search(t, b, alpha, beta, search_depth, new_depth, height + 1, child,
                                node_type, best == VALUE_NONE);
      unmake_move(b, m, undo);
      line_leave(t, height);
      if (searched < HEIGHT_MAX) played[searched] = m;
      ++searched;
      if (search_aborted(t)) break;
      if (raise_best(v, m, child, pv, best, alpha, best_move, beta)) break;
      // The expected cutoff did not come from this move, so the remaining ones are searched as in
      // a node where all must be tried.
      if (node_type == CUT_NODE) node_type = ALL_NODE;
      if (split_offer_allowed(t, depth, single_reply, beta)) {
        picker.quiets_pruned = false;  // the split point's searchers take moves directly
        split_node offer{&b,   alpha,    entry_alpha, beta,    depth, height, pv,      node_type,
                         best, searched, best_move,   &picker, s,     played, in_check};
        // When the offer is taken, its best is the node's result, and the history and table
        // updates below are not reached from here.
        if (split_point_try(t, offer)) return offer.best;
      }
    }
    // The height makes a nearer mate worse for the mated side: 4 - VALUE_MATE at height 4, two
    // points better at height 6.
    if (searched == 0 && best == VALUE_NONE) return in_check ? height - VALUE_MATE : 0;
  }

  if (search_aborted(t)) return best;
  if (best_move != MOVE_NONE && !move_is_capture_or_promotion(best_move, b))
    history_update(t, b, depth, height, best_move, searched, played, best >= beta, in_check);
  store_result(b, best_move, depth, best, entry_alpha, beta, height, in_check ? table_eval : s);
  return best;
}
