// Quiescence search.
#include "search/quiescence.h"

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/endgames.h"
#include "eval/evaluate.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/state.h"
#include "search/tt.h"

namespace {

constexpr int QS_FUTILITY_MARGIN = 60;
constexpr int DEPTH_QS_FIRST = -1;  // table depth at quiescence depth 0
constexpr int DEPTH_QS_DEEPER = -2;
constexpr int QS_STORE_SLACK = 20;

constexpr square CORNERS[4] = {A1, H1, A8, H8};

// A bare king in a corner, not in check, with every step blocked or attacked: stalemate.
bool cornered_bare_king(const board& b) {
  const colour us = b.side_to_move;
  // Slot 0 of the piece list holds the king, so a nonzero slot 1 means another piece; any pawn
  // also rules the case out.
  if (b.piece_list[us][1] != 0 || b.pawn_list[us][0] != 0) return false;
  const square king = b.piece_list[us][0];
  bool corner = false;
  for (square c : CORNERS) corner = corner || king == c;
  if (!corner) return false;
  for (int step : KING_STEPS) {
    const square to = king + step;
    const piece p = b.squares[to];
    if (p == EDGE) continue;
    // The king is still on its square during this test. As it is not in check, no slider's line
    // runs through it, so it hides no attack on the squares behind it. An enemy piece that is not
    // defended counts as a legal step.
    if ((p == EMPTY || piece_is_colour(p, us ^ 1)) && !square_attacked(b, to, us ^ 1)) return false;
  }
  return true;
}

// Moves that futility never skips: checks, pushes to the last two ranks, queen captures and
// captures of a pawn about to promote.
bool futility_exempt(board& b, move m) {
  const colour us = b.side_to_move;
  const square from = move_from(m), to = move_to(m);
  if (piece_is_pawn(b.squares[from]) && relative_rank(us, to) >= 6) return true;
  // Ranks lie 16 apart, so flipping that bit goes from the en passant destination to the captured
  // pawn: rank index 5 to 4 for White, 2 to 3 for Black.
  const square taken = move_is_en_passant(m) ? (to ^ 16) : to;
  const piece victim = b.squares[taken];
  if ((victim & QUEEN_FLAGS) == QUEEN_FLAGS) return true;
  if (piece_is_pawn(victim) && relative_rank(us, taken) <= 1) return true;
  return move_gives_check(m, b);
}

}  // namespace

int quiescence_search(search_thread& t, board& b, int alpha, int beta, int depth, int height,
                      move* pv, int node_type) {
  search_node_enter(t, height);
  pv[0] = MOVE_NONE;
  if (search_aborted(t)) return 0;
  if (draw_by_rule(b) || recognised_draw(b, t.index)) return draw_value[b.side_to_move];

  int cut_value = 0;
  if (mate_distance_cut(b, height, alpha, beta, cut_value)) return cut_value;

  check_info checks;
  compute_checks(b, checks);
  const bool in_check = checks.count > 0;
  // The extra ply cancels the depth - 1 of the recursive call: in check at depth 0, the replies
  // are searched at depth 0 again.
  if (in_check) ++depth;
  const int table_depth = depth == 0 ? DEPTH_QS_FIRST : DEPTH_QS_DEEPER;

  move table_move = MOVE_NONE;
  int table_eval = VALUE_NONE;
  if (!in_check) {
    tt_hit e;
    if (tt_probe(b.key, e)) {
      table_move = e.best_move;
      table_eval = e.eval;
      if (e.min_value != TT_MIN_NONE || e.max_value != TT_MAX_NONE) {
        const bool has_lo = e.min_depth >= table_depth;
        // Each bound has its own depth and counts only if that is deep enough: one stored at -1
        // serves a node needing -2, but not the reverse.
        const bool has_hi = e.max_depth >= table_depth;
        const int lo = has_lo ? value_from_tt(e.min_value, height) : 0;
        const int hi = has_hi ? value_from_tt(e.max_value, height) : 0;
        if (node_type != PV_NODE) {
          if (has_lo && lo >= beta) return lo;
          // A PV node needs an exact score, so it accepts only equal bounds of equal depth.
          if (has_hi && hi <= alpha) return hi;
        } else if (has_lo && has_hi && lo == hi && e.min_depth == e.max_depth) {
          return lo;
        }
      }
    }
  }

  if (height > LAST_SEARCHED_HEIGHT) return evaluate(b, t.index);

  int best = VALUE_NONE;
  move best_move = MOVE_NONE;
  const int entry_alpha = alpha;
  int static_value = VALUE_NONE;
  int futility_base = 0;
  if (!in_check) {
    if (cornered_bare_king(b)) return 0;
    static_value = table_eval != VALUE_NONE ? table_eval : evaluate(b, t.index);
    best = static_value;
    // Standing pat: the side to move may decline every capture, so the static value is a lower
    // bound. In check it has no such choice, and best stays VALUE_NONE.
    if (static_value > alpha) {
      alpha = static_value;
      if (static_value >= beta) return static_value;
    }
    futility_base = static_value + QS_FUTILITY_MARGIN;
  }

  qs_picker picker;
  qs_sort_init(picker, b, checks, depth, table_move, node_type);
  move child_pv[HEIGHT_MAX];
  for (move m = qs_next_move(picker); m != MOVE_NONE; m = qs_next_move(picker)) {
    if (!in_check && m != table_move && node_type != PV_NODE) {
      const int futility_value = futility_base + capture_gain(m, b);
      if (futility_value <= alpha && !futility_exempt(b, m)) {
        // With a static value of 100 the base is 160; a capture gaining 100 gives 260 and is
        // skipped at alpha 300, while best rises to 160.
        if (futility_base > best) best = futility_base;
        pv[0] = MOVE_NONE;
        continue;
      }
    }
    undo_info undo;
    make_move(b, m, undo);
    // Must follow make_move, which leaves the child's key in b.
    tt_prefetch(b.key);
    const int v =
        -quiescence_search(t, b, -beta, -alpha, depth - 1, height + 1, child_pv, node_type);
    unmake_move(b, m, undo);
    if (raise_best(v, m, child_pv, pv, best, alpha, best_move, beta)) break;
  }

  // Only a node in check gets here without a value: no evasion was found, so it is mate, scored
  // less badly the further it is from the root.
  if (best == VALUE_NONE) return height - VALUE_MATE;
  if (search_aborted(t)) return best;
  if (!in_check && (depth == 0 || best_move != MOVE_NONE ||
                    (depth == DEPTH_QS_FIRST && best + QS_STORE_SLACK >= alpha))) {
    // The original alpha decides the bounds, since standing pat may have raised alpha. With a
    // window of 10 to 50, a best of 30 stores both bounds, 5 only the upper and 60 only the lower.
    tt_store(b.key, best_move, table_depth,
             best > entry_alpha ? value_to_tt(best, height) : TT_MIN_NONE,
             best >= beta ? TT_MAX_NONE : value_to_tt(best, height), static_value);
  }
  return best;
}
