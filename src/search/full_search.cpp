// Full-width search: node entry, pruning, extensions, reductions, the move loop and node end;
// the null-move verification search.
#include "search/full_search.h"

#include <cmath>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/caches.h"
#include "eval/endgames.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/parallel.h"
#include "search/quiescence.h"
#include "search/state.h"
#include "search/tablebase_node.h"
#include "search/tt.h"

unsigned char reduction[REDUCTION_SIZE][REDUCTION_SIZE];

namespace {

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
constexpr int FUTILITY_DEPTH = 6;
constexpr int CAPTURE_FUTILITY_DEPTH = 3;
constexpr int CAPTURE_FUTILITY_SLACK = 60;
constexpr int MOVE_COUNT_PRUNE_SLACK = 5;
constexpr int LMR_MIN_SEARCHED = 3;
constexpr int LMR_CAPPED_DEPTH = 5;
constexpr int PAWN_ENDING_PIECES = 3;  // both kings and the piece being captured

// Hit-ratio thresholds of the move-count futility and the depth each takes off.
constexpr int HIT_RATIO_STEPS[3] = {2054, 4108, 8217};
constexpr int HIT_RATIO_DEPTH_CUT[3] = {3, 2, 1};

constexpr int RAZOR_MARGIN[SHALLOW_DEPTH] = {30000, 210, 410, 610};
constexpr int STATIC_NULL_MARGIN[SHALLOW_DEPTH] = {30000, 210, 410, 610};
// Futility margin by depth -3..5.
constexpr int FUTILITY_OFFSET = 3;
constexpr int FUTILITY_MARGIN[FUTILITY_DEPTH + FUTILITY_OFFSET] = {0,   0,   0,     60,   110,
                                                                   310, 610, 30000, 30000};

bool has_piece_besides_king(const board& b) { return b.piece_count[b.side_to_move] > 1; }

bool beta_in_eval_range(int beta) { return beta <= VALUE_EVAL_LIMIT && beta >= -VALUE_EVAL_LIMIT; }

// No pawn on the file in front of the square, and no enemy pawn in front on the files beside.
bool passed_from(const board& b, square sq, colour us) {
  const int step = pawn_step[us];
  const piece enemy = pawn_of_colour[us ^ 1];
  for (square s = sq + step; b.squares[s] != EDGE; s += step) {
    if (piece_is_pawn(b.squares[s])) return false;
    if (b.squares[s - 1] == enemy || b.squares[s + 1] == enemy) return false;
  }
  return true;
}

// Captures futility never prunes: pushes to the last two ranks, queen captures, and captures of
// a pawn about to promote.
bool dangerous_capture(move m, const board& b) {
  const colour us = b.side_to_move;
  const square from = move_from(m), to = move_to(m);
  if (piece_is_pawn(b.squares[from]) && relative_rank(us, to) >= 6) return true;
  if (move_is_en_passant(m)) return false;
  const piece victim = b.squares[to];
  if ((victim & QUEEN_FLAGS) == QUEEN_FLAGS) return true;
  return piece_is_pawn(victim) && relative_rank(us, to) <= 1;
}

}  // namespace

int futility_margin(int depth) { return FUTILITY_MARGIN[depth + FUTILITY_OFFSET]; }

int move_count_futility_depth(int depth, int searched, int class_value) {
  int d = depth;
  if (searched >= 2 * depth + 1 && class_value < CLASS_HIT_RATIO_MAX) {
    for (int i = 0; i < 3; ++i) {
      if (class_value < HIT_RATIO_STEPS[i]) {
        d -= HIT_RATIO_DEPTH_CUT[i];
        break;
      }
    }
  }
  return d;
}

bool pawn_move_is_protected(move m, const board& b) {
  const square to = move_to(m);
  const colour us = b.side_to_move;
  const int rank = relative_rank(us, to);
  if (rank >= 6) return true;
  return rank == 5 && passed_from(b, to, us) && !exchange_loses(m, b);
}

int reduced_depth(int depth, int new_depth, int searched, int class_value) {
  const bool extended = new_depth >= depth;
  const bool counter = class_value == CLASS_COUNTER_MOVE;
  const int d = depth < REDUCTION_SIZE ? depth : REDUCTION_SIZE - 1;
  const int s = searched < REDUCTION_SIZE - 1 ? searched : REDUCTION_SIZE - 1;
  int r = reduction[d][s];
  if (extended) {
    if (depth == 1) {
      r = 0;
    } else if (depth == 2) {
      r = counter ? 0 : (r < 1 ? r : 1);
    } else if (depth <= LMR_CAPPED_DEPTH || counter) {
      r = r < 1 ? r : 1;
    }
  }
  int search_depth = new_depth - r;
  if (depth >= 2 && search_depth <= 0 && (depth >= 4 || counter)) search_depth = extended ? 2 : 1;
  return search_depth;
}

bool reducible(int class_value, int searched, move m, const board& b) {
  return class_value <= CLASS_COUNTER_MOVE && searched >= LMR_MIN_SEARCHED &&
         !protected_pawn_move(m, b);
}

void store_result(const board& b, move best_move, int depth, int best, int entry_alpha, int beta,
                  int height, int static_value) {
  const int min_value = best > entry_alpha ? value_to_tt(best, height) : TT_MIN_NONE;
  const int max_value = best < beta ? value_to_tt(best, height) : TT_MAX_NONE;
  tt_store(b.key, best_move, depth, min_value, max_value, static_value);
}

namespace {

// Mover's view of the cached evaluation, tempo included.
int static_value_of(const board& b, const search_thread& t) { return evaluate(b, t.index); }

// A table entry that decides a non-PV node: its value in `value`.
bool table_cutoff(search_thread& t, const tt_hit& e, const board& b, int depth, int height,
                  int alpha, int beta, int& value) {
  if (e.min_value == TT_MIN_NONE && e.max_value == TT_MAX_NONE) return false;
  const int min_d = e.min_value > VALUE_EVAL_LIMIT ? depth : e.min_depth;
  const int max_d = e.max_value < -VALUE_EVAL_LIMIT ? depth : e.max_depth;
  int lo = 0, hi = 0;
  if (min_d >= depth) {
    lo = value_from_tt(e.min_value, height);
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

namespace {

// At the shallowest depths, the quiet moves after the first 2 * depth + 5 are pruned outright.
bool move_count_prunes(int depth, int searched) {
  return depth < CAPTURE_FUTILITY_DEPTH && searched >= 2 * depth + MOVE_COUNT_PRUNE_SLACK;
}

}  // namespace

// Futility and move-count pruning of a move at a shallow non-PV node not in check: true when
// the move is skipped; best may rise to the futility value, which also clears the line.
bool futile_move(move m, board& b, int depth, int searched, int class_value, int s, int alpha,
                 int& best, move* pv) {
  int fv;
  if (move_is_capture_or_promotion(m, b)) {
    if (depth >= CAPTURE_FUTILITY_DEPTH || dangerous_capture(m, b)) return false;
    fv = s + futility_margin(depth) + CAPTURE_FUTILITY_SLACK + capture_gain(m, b);
  } else {
    if (protected_pawn_move(m, b)) return false;
    if (move_count_prunes(depth, searched)) return true;
    fv = s + futility_margin(move_count_futility_depth(depth, searched, class_value));
  }
  if (fv > alpha) return false;
  if (fv > best) best = fv;
  pv[0] = MOVE_NONE;
  return true;
}

}  // namespace

void reduction_init() {
  for (int d = 0; d < REDUCTION_SIZE; ++d) {
    for (int m = 0; m < REDUCTION_SIZE; ++m) {
      reduction[d][m] = d == 0 || m == 0
                            ? 0
                            : static_cast<unsigned char>(std::sqrt(d - 1.0) + std::sqrt(m - 1.0));
    }
  }
}

namespace {

// The extensions only a PV node grants: a winning recapture (or, in check, a winning capture) and
// a safe push to the seventh rank. Out of line, so that the test of every other move needs no
// stack frame.
[[gnu::noinline]] bool pv_extension(move m, const board& b, bool in_check) {
  const square to = move_to(m);
  const bool recapture = b.capture_square != NO_SQUARE && to == b.capture_square;
  if ((recapture || (in_check && move_is_capture_or_promotion(m, b))) && static_exchange(m, b) > 0)
    return true;
  return piece_is_pawn(b.squares[move_from(m)]) && relative_rank(b.side_to_move, to) == 6 &&
         !exchange_loses(m, b);
}

}  // namespace

int full_new_depth(int depth, move m, board& b, bool single_reply, bool in_pv, bool in_check) {
  const int new_depth = depth - 1;
  if (single_reply) return depth;
  if (in_pv && pv_extension(m, b, in_check)) return depth;
  const square to = move_to(m);
  const piece victim = b.squares[to];
  if (victim != EMPTY && !piece_is_pawn(victim) && !move_is_promotion(m) &&
      !move_is_en_passant(m) && b.piece_count[WHITE] + b.piece_count[BLACK] == PAWN_ENDING_PIECES)
    return depth;
  if (move_gives_check(m, b)) return depth;
  return new_depth;
}

int null_verify_search(search_thread& t, board& b, int alpha, int beta, int depth, int height,
                       move* pv, move table_move, int static_value) {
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
  for (move m = next_move(t, picker); m != MOVE_NONE; m = next_move(t, picker)) {
    const int new_depth = full_new_depth(depth, m, b, false, false, false);
    const int search_depth =
        depth > 0 ? late_move_depth(depth, new_depth, searched, picker.class_value, m, b)
                  : new_depth;
    undo_info undo;
    make_move(b, m, undo);
    line_enter(t, height, m, b.key);
    int v;
    if (searched == 0) {
      v = -full_search(t, b, -beta, -alpha, search_depth, height + 1, child, ALL_NODE, true);
    } else {
      v = -full_search(t, b, -alpha - 1, -alpha, search_depth, height + 1, child, CUT_NODE, true);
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

int full_search(search_thread& t, board& b, int alpha, int beta, int depth, int height, move* pv,
                int node_type, bool null_allowed) {
  if (depth < 1) return quiescence_search(t, b, alpha, beta, 0, height, pv, node_type);
  search_node_enter(t, height);
  pv[0] = MOVE_NONE;
  if (search_aborted(t)) return 0;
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
    const int margin = STATIC_NULL_MARGIN[depth];
    if (s - margin >= beta) return s - margin;
  }
  // Null move.
  if (depth >= 2 && !pv_node && null_allowed && !in_check && beta <= NULL_BETA_LIMIT &&
      beta >= -NULL_BETA_LIMIT && has_piece_besides_king(b) &&
      (s >= beta + NULL_MARGIN || (depth > NULL_DEEP_DEPTH && s >= beta))) {
    undo_info undo;
    make_null_move(b, undo);
    line_enter(t, height, MOVE_NULL, b.key);
    int v = -full_search(t, b, -beta, 1 - beta, depth - NULL_REDUCTION, height + 1, child,
                         -node_type, false);
    unmake_null_move(b, undo);
    line_leave(t, height);
    if (v >= beta && !search_aborted(t)) {
      if (v > NULL_VALUE_CAP) v = NULL_VALUE_CAP;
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
    full_search(t, b, alpha, beta, depth - IID_REDUCTION, height, pv, PV_NODE, true);
    if (pv[0] != MOVE_NONE) table_move = pv[0];
    pv[0] = MOVE_NONE;
  }

  if (!null_cutoff) {
    move_picker picker;
    sort_init(t, picker, b, checks, depth, height, table_move);
    const bool single_reply = in_check && picker.list.size == 1;
    // Once every quiet move that is not extended would be pruned, the picker need not prefetch
    // their children; the few searched anyway load theirs before the move is made.
    const bool futility_node = depth < FUTILITY_DEPTH && !pv_node && !in_check;
    const auto next = [&] {
      picker.quiets_pruned = futility_node && (s + futility_margin(depth) <= alpha ||
                                               move_count_prunes(depth, searched));
      return next_move(t, picker);
    };
    for (move m = next(); m != MOVE_NONE; m = next()) {
      const int class_value = picker.class_value;
      const int new_depth = full_new_depth(depth, m, b, single_reply, pv_node, in_check);
      const bool extended = new_depth >= depth;
      const int search_depth = pv_node || in_check
                                   ? new_depth
                                   : late_move_depth(depth, new_depth, searched, class_value, m, b);

      if (futility_node && !extended && m != table_move &&
          futile_move(m, b, depth, searched, class_value, s, alpha, best, pv))
        continue;
      if (!picker.prefetched) next_move_prefetch(t, picker, m);

      undo_info undo;
      make_move(b, m, undo);
      line_enter(t, height, m, b.key);
      const int v = best == VALUE_NONE ? -full_search(t, b, -beta, -alpha, search_depth, height + 1,
                                                      child, -node_type, true)
                                       : later_move_search(t, b, alpha, beta, search_depth,
                                                           new_depth, height + 1, child, node_type);
      unmake_move(b, m, undo);
      line_leave(t, height);
      if (searched < HEIGHT_MAX) played[searched] = m;
      ++searched;
      if (search_aborted(t)) break;
      if (raise_best(v, m, child, pv, best, alpha, best_move, beta)) break;
      if (node_type == CUT_NODE) node_type = ALL_NODE;
      if (split_offer_allowed(t, depth, single_reply, beta)) {
        picker.quiets_pruned = false;  // the split point's searchers take moves directly
        split_node node{&b,   alpha,    entry_alpha, beta,    depth, height, pv,      node_type,
                        best, searched, best_move,   &picker, s,     played, in_check};
        if (split_point_try(t, node)) return node.best;
      }
    }
    if (searched == 0 && best == VALUE_NONE) return in_check ? height - VALUE_MATE : 0;
  }

  if (search_aborted(t)) return best;
  if (best_move != MOVE_NONE && !move_is_capture_or_promotion(best_move, b))
    history_update(t, b, depth, height, best_move, searched, played, best >= beta, in_check);
  store_result(b, best_move, depth, best, entry_alpha, beta, height, in_check ? table_eval : s);
  return best;
}
