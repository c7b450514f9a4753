// The position record, its square and piece tables, FEN input and output.
#pragma once

#include <cstdint>

#include "board/types.h"

inline constexpr int KEY_HISTORY_SIZE = 2048;
inline constexpr int FEN_BUFFER_SIZE = 256;
inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A plain value: copying its memory copies the position.
struct board {
  int squares[BOARD_SIZE];
  int list_index[BOARD_SIZE];
  int piece_list[COLOURS][32];  // king in slot 0, then descending rank order; 0-terminated
  int piece_count[COLOURS];
  int pawn_list[COLOURS][16];  // 0-terminated
  int pawn_count[COLOURS];
  int man_count;
  int kind_count[PIECE_KINDS];
  int pawn_ranks[COLOURS][16];  // by file index 4..11: set of relative ranks holding a pawn
  std::uint64_t pawn_bits[COLOURS];
  int side_to_move;
  int castle_flags;  // 1 K, 2 Q, 4 k, 8 q
  int ep_square;
  int halfmove_clock;
  int key_count;
  int capture_square;
  int captured_piece;
  int opening_sum;
  int endgame_sum;
  hash_key key;
  hash_key pawn_key;
  hash_key material_key;
  hash_key key_history[KEY_HISTORY_SIZE];
};

// Square and piece tables, built by board_tables_init before any board is set up.
extern int mailbox_of[64];
extern int index64_of[BOARD_SIZE];
extern unsigned char square_is_promote[BOARD_SIZE];
extern int piece_index[BOARD_SIZE];
extern int piece_rank_order[BOARD_SIZE];
extern int king_distance[DELTA_SLOTS];
inline constexpr int pawn_of_colour[COLOURS] = {WHITE_PAWN, BLACK_PAWN};
inline constexpr int pawn_step[COLOURS] = {16, -16};
inline constexpr int rank_flip[COLOURS] = {0, 15};
inline constexpr int promotion_rank_base[COLOURS] = {176, 64};
inline constexpr const char* PIECE_LETTERS = "PpNnBbRrQqKk";

void board_tables_init();

void board_from_fen(board& b, const char* fen);
void board_init_list(board& b);
void board_write_fen(const board& b, char* buffer);  // buffer of FEN_BUFFER_SIZE
void board_disp(const board& b);
