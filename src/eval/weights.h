// Evaluation weights in 1/256 units, derived from the percentage options; 256 until set.
#pragma once

inline constexpr int WEIGHT_UNIT = 256;

struct eval_weights {
  int activity;  // piece activity
  int king;      // king safety
  int passer;    // passed pawns
  int pawn;      // pawn structure
  int material;  // the whole material balance ("Material")
};
extern eval_weights term_weights;

// Percentage 0..400 to a weight: (value * 256 + 50) / 100.
int option_weight(int value);

// Applies a weight to a term, truncating toward zero.
constexpr int weighted(int term, int weight) { return term * weight / WEIGHT_UNIT; }
