#include "search/wdl.h"

#include <cmath>
#include <cstdio>

#include "board/types.h"

namespace {

// P(win) = 1 / (1 + exp(-(v - a) / b)) and P(loss) = 1 / (1 + exp((v + a) / b)), with a and b
// linear in x = min(ply, PLY_CAP) / PLY_SCALE: the longer the game, the wider the drawn band
// around 0 and the sharper its edges. Fitted on 1000 self-play games at 40000 nodes a move
// (110866 scored positions).
constexpr double SHIFT_BASE = 45.47, SHIFT_PER_PLY_STEP = 56.03;
constexpr double SPREAD_BASE = 100.96, SPREAD_PER_PLY_STEP = -18.64;
constexpr int PLY_CAP = 240;
constexpr double PLY_SCALE = 64.0;
constexpr double SPREAD_MIN = 1.0;
constexpr double PER_MILLE = 1000.0;

int game_ply = 0;

double logistic(double t) { return 1.0 / (1.0 + std::exp(-t)); }

}  // namespace

void wdl_set_game_ply(int ply) { game_ply = ply < 0 ? 0 : ply; }

wdl_per_mille wdl_of_value(int value) {
  if (value > VALUE_EVAL_LIMIT) return {1000, 0, 0};
  if (value < -VALUE_EVAL_LIMIT) return {0, 0, 1000};
  const double x = (game_ply < PLY_CAP ? game_ply : PLY_CAP) / PLY_SCALE;
  const double shift = SHIFT_BASE + SHIFT_PER_PLY_STEP * x;
  const double a = shift > 0.0 ? shift : 0.0;  // a draw share never below 0
  double b = SPREAD_BASE + SPREAD_PER_PLY_STEP * x;
  if (b < SPREAD_MIN) b = SPREAD_MIN;
  const int win = static_cast<int>(std::lround(PER_MILLE * logistic((value - a) / b)));
  int loss = static_cast<int>(std::lround(PER_MILLE * logistic((-value - a) / b)));
  if (win + loss > 1000) loss = 1000 - win;  // rounding
  return {win, 1000 - win - loss, loss};
}

wdl_per_mille wdl_of_result(int result) {
  if (result > 0) return {1000, 0, 0};
  if (result < 0) return {0, 0, 1000};
  return {0, 1000, 0};
}

void wdl_text(int value, char* text, int size) { wdl_format(wdl_of_value(value), text, size); }

void wdl_format(const wdl_per_mille& w, char* text, int size) {
  std::snprintf(text, static_cast<std::size_t>(size), " wdl %d %d %d", w.win, w.draw, w.loss);
}
