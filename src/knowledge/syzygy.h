// Syzygy tablebases (WDL and DTZ files): the directory list, the table registry, the capture and
// en-passant resolution before a lookup, the DTZ probe and the root probe.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/movegen.h"

inline constexpr int SYZYGY_MAX_MEN = 6;

// WDL values from the side to move's view.
inline constexpr int WDL_LOSS = -2;
inline constexpr int WDL_BLESSED_LOSS = -1;  // lost, but saved by the 50-move rule
inline constexpr int WDL_DRAW = 0;
inline constexpr int WDL_CURSED_WIN = 1;  // won, but spoiled by the 50-move rule
inline constexpr int WDL_WIN = 2;

// A position as the table lookup takes it, built fresh from a board for every lookup.
struct syzygy_position {
  int side;  // 0 white, 1 black to move
  std::uint64_t material_key;
  // [colour][kind]: squares (a1 = bit 0) of 1 pawns, 2 knights, 3 bishops, 4 rooks, 5 queens,
  // 6 king; slots 0 and 7 stay empty.
  std::uint64_t piece_sets[2][8];
};

// Start-up state: no directories, nothing registered, largest 0, counters 0.
void syzygy_startup();
// Sets the directory list, of any length: "<empty>" switches probing off (the tables stay
// registered), anything else registers the tables found there, again when it is the list in
// force (tables copied in since are found). A text of blanks only is refused with "info string
// syzygy_path(): missing argument", leaving everything as it was: false then.
bool syzygy_path(const char* text);
// The list in force: the text syzygy_path last took, "<empty>" before any.
const char* syzygy_path_text();
// The preparation's setting of "SyzygyPath": nothing when it names nothing or is the list in
// force already (its found-tablebases line was printed when it was set).
void syzygy_prepare(const char* text);
// Registers every table of up to six men found in the ";"-separated directories (a file is
// mapped on its first lookup, once for all threads), prints the found-tablebases line and
// returns the largest number of men (0 when none). Only a regular file is a table: a FIFO or a
// directory of a table's name is never opened.
int syzygy_init(const char* directories);
// Men of the largest registered table while probing is on, else 0.
int syzygy_largest();

syzygy_position syzygy_position_of(const board& b);
// Table value of a position (-2..2, side to move's view); false when no usable table is
// registered for its material.
bool syzygy_table_probe(const syzygy_position& p, int& value);
// WDL value after resolving captures; success becomes 0 when a needed table is missing.
int syzygy_probe_ab(board& b, int alpha, int beta, int& success);
// WDL value of the position (-2..2), en passant included; success tells whether to trust it.
int syzygy_probe_wdl(board& b, bool& success);
// Distance to zeroing in plies with Syzygy's convention: 0 draw; n > 0 the side to move wins and
// with best play the next capture or pawn move comes n plies from here (1: the winning move itself
// zeroes); n < 0 it loses. A win whose n plus the half-move clock exceeds 100 is drawn by the
// fifty-move rule (cursed). success false when a needed table is missing or unusable.
int syzygy_probe_dtz(board& b, bool& success);
// True when the tables decide the root: `kept` then holds the moves that keep the best result.
// The root list's values receive each move's WDL value; `root_score` a score for the root.
bool syzygy_root_probe(board& b, int& root_score, move_list& root_list, move_list& kept);

// Statistics of the current search (reset at every "go"): a probe the search made, and whether
// the tables answered it.
void syzygy_counters_add(bool hit);
void syzygy_counters_reset();
std::uint64_t syzygy_probe_count();
std::uint64_t syzygy_hit_count();
