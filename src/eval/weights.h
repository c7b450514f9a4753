// Evaluation weights in 1/256 units, derived from the percentage options; 256 until set.
#pragma once

inline constexpr int WEIGHT_UNIT = 256;

// Term weights: piece activity, king safety, passed pawns, pawn structure.
extern int activity_weight;
extern int king_weight;
extern int passer_weight;
extern int pawn_weight;

// Whole material balance ("Material").
extern int material_weight;

// Percentage 0..400 to a weight: (value * 256 + 50) / 100.
int option_weight(int value);

// Applies a weight to a term, truncating toward zero.
constexpr int weighted(int term, int weight) { return term * weight / WEIGHT_UNIT; }
