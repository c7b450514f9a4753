// Endgame recognisers for positions with at most five men.
#pragma once

#include "board/board.h"
#include "eval/material.h"

struct pawn_entry;  // eval/pawns.h

// Mating tables by 64-square index, built by endgames_setup.
extern int edge_table_a[64];
extern int edge_table_b[64];
extern int corner_table[64];
void endgames_setup();

// May lower either scale to 0 or 1; the caller keeps the minimum with the entry's scales.
void ending_scale(const board& b, const material_entry& mat, const pawn_entry& pawns,
                  int scale[COLOURS]);

// Adds an exact mating value to both accumulators; true when it added one.
bool ending_score(const board& b, const material_entry& mat, int& opening, int& endgame);

// Four men or fewer whose material the table marks as drawable, and whose placement is a known
// draw (bare kings, one minor, KNKN, same-coloured bishops, the king-and-pawn and wrong-bishop
// rules). The search scores such a node as a draw without evaluating it.
bool recognised_draw(const board& b, int thread);

// The colour has a bishop (not a queen) on a square of the same colour as sq.
bool has_bishop_on_colour(const board& b, square sq, colour c);

// Normalised square list: pawn side's pieces, its pawns, the other side's pieces and pawns,
// 0-terminated, mirrored so the pawn side plays up the board with its first pawn on files a-d.
inline constexpr int ENDING_LIST_SIZE = 8;
struct ending_list_record {
  square sq[ENDING_LIST_SIZE];
};
ending_list_record ending_list(const board& b, colour pawn_side);
