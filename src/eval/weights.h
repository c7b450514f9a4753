// Evaluation weights in 1/256 units, derived from the percentage options; 256 until set.
#pragma once

#include "eval/material.h"

inline constexpr int WEIGHT_UNIT = 256;

struct eval_weights {
  int activity;  // piece activity
  int king;      // king safety
  int passer;    // passed pawns
  int pawn;      // pawn structure
  int material;  // the whole material balance ("Material")
};

// What the evaluation takes from the option values: set by the set-up and the setters of
// eval/evaluate.h, read by every evaluation. The term weights come first, in the record's first
// cache line.
struct alignas(64) eval_settings {
  eval_weights weights;
  int material_value[MAT_KINDS][2];  // MATERIAL_BASE after each kind's option weight
  // Set-up done: from then on a changed weight clears the caches whose entries it is in.
  bool pawn_ready;
  bool material_ready;
  bool eval_ready;
};
extern eval_settings evaluation;

// Percentage 0..400 to a weight: (value * 256 + 50) / 100.
int option_weight(int value);

// Applies a weight to a term, truncating toward zero.
constexpr int weighted(int term, int weight) { return term * weight / WEIGHT_UNIT; }
