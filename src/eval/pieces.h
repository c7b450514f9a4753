// Piece activity: mobility, threats, outposts, bishop blockage, rook and queen placement.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/eval_sets.h"
#include "eval/material.h"

// [colour][piece code]: worth of a man hit by c's piece (empty 1, own 0, enemy by kind).
extern int threat_value[COLOURS][BOARD_SIZE];
// [colour][mailbox square]: squares in front up to the fifth rank, one file wider per rank
// (64-square index set); empty from the fifth rank on.
extern std::uint64_t forward_cone[COLOURS][BOARD_SIZE];

// Builds threat_value and forward_cone.
void pieces_setup();

// Adds the activity of both sides' knights, bishops, rooks and queens, scaled by
// term_weights.activity.
void score_pieces(const board& b, const material_entry& mat, const eval_sets& sets, int& opening,
                  int& endgame);
