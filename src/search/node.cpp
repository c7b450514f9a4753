// Draws by rule and mate-distance pruning, the first steps of every searched node.
#include "search/node.h"

#include "board/makemove.h"
#include "board/movegen.h"

namespace {

constexpr int FIFTY_MOVE_CLOCK = 100;
constexpr int MATE_BOUND_NEAR = VALUE_MATE - 2;  // lower bound unless mated right here

}  // namespace

bool draw_by_rule(board& b) {
  if (b.halfmove_clock >= FIFTY_MOVE_CLOCK)
    return !(b.halfmove_clock == FIFTY_MOVE_CLOCK && is_checkmate(b));
  return position_repeats(b);
}

bool mate_distance_cut(board& b, int height, int& alpha, int& beta, int& value) {
  int lower = height - MATE_BOUND_NEAR;
  if (alpha < lower && is_checkmate(b)) lower = height - VALUE_MATE;
  if (alpha < lower) {
    alpha = lower;
    if (lower >= beta) {
      value = lower;
      return true;
    }
  }
  const int upper = MATE_UPPER - height;
  if (upper < beta) {
    beta = upper;
    if (alpha >= upper) {
      value = upper;
      return true;
    }
  }
  return false;
}
