// Square, piece, colour, move and value encodings shared by every subsystem.
#pragma once

#include <cstdint>

using square = int;
using piece = int;
using colour = int;
using move = std::uint16_t;
using hash_key = std::uint64_t;

// 16x16 mailbox: real squares are (rank+4)*16 + (file+4); a four-square border all round.
inline constexpr int BOARD_SIZE = 256;
inline constexpr square NO_SQUARE = 0;
inline constexpr square A1 = 68, B1 = 69, C1 = 70, D1 = 71, E1 = 72, F1 = 73, G1 = 74, H1 = 75;
inline constexpr square A8 = 180, B8 = 181, C8 = 182, D8 = 183, E8 = 184, F8 = 185, G8 = 186,
                        H8 = 187;
inline constexpr int DELTA_OFFSET = 119;  // square differences -119..+119 index 0..238
inline constexpr int DELTA_SLOTS = 239;
inline constexpr int STEP_OFFSET = 17;  // single steps -17..+17 index 0..34
inline constexpr int STEP_SLOTS = 35;

// Mailbox files and ranks, as file_of and rank_of give them; a relative rank index counts the
// same way from the side's own first rank.
inline constexpr int FILE_A = 4, FILE_B = 5, FILE_C = 6, FILE_D = 7, FILE_E = 8, FILE_F = 9,
                     FILE_G = 10, FILE_H = 11;
inline constexpr int RANK_1 = 4, RANK_2 = 5, RANK_3 = 6, RANK_4 = 7, RANK_5 = 8, RANK_6 = 9,
                     RANK_7 = 10, RANK_8 = 11;

constexpr int rank_of(square sq) { return sq >> 4; }  // 4..11 for ranks 1..8
constexpr int file_of(square sq) { return sq & 15; }  // 4..11 for files a..h
constexpr square make_square(int file0, int rank0) { return (rank0 + 4) * 16 + (file0 + 4); }

inline constexpr colour WHITE = 0;
inline constexpr colour BLACK = 1;
inline constexpr int COLOURS = 2;

// Piece codes: colour bits and kind bits; a queen is a bishop and a rook.
inline constexpr piece WHITE_FLAG = 1;
inline constexpr piece BLACK_FLAG = 2;
inline constexpr piece WHITE_PAWN_FLAG = 4;
inline constexpr piece BLACK_PAWN_FLAG = 8;
inline constexpr piece KNIGHT_FLAG = 16;
inline constexpr piece BISHOP_FLAG = 32;
inline constexpr piece ROOK_FLAG = 64;
inline constexpr piece KING_FLAG = 128;
inline constexpr piece QUEEN_FLAGS = BISHOP_FLAG | ROOK_FLAG;
inline constexpr piece PAWN_FLAGS = WHITE_PAWN_FLAG | BLACK_PAWN_FLAG;
inline constexpr piece SLIDER_FLAGS = BISHOP_FLAG | ROOK_FLAG;

inline constexpr piece EMPTY = 0;
inline constexpr piece EDGE = 16;
inline constexpr piece WHITE_PAWN = 5, BLACK_PAWN = 10;
inline constexpr piece WHITE_KNIGHT = 17, BLACK_KNIGHT = 18;
inline constexpr piece WHITE_BISHOP = 33, BLACK_BISHOP = 34;
inline constexpr piece WHITE_ROOK = 65, BLACK_ROOK = 66;
inline constexpr piece WHITE_QUEEN = 97, BLACK_QUEEN = 98;
inline constexpr piece WHITE_KING = 129, BLACK_KING = 130;
inline constexpr int PIECE_KINDS = 12;  // piece_index 0..11

constexpr colour colour_of(piece p) { return (p & 3) - 1; }
constexpr piece colour_flag(colour c) { return c + 1; }
constexpr bool piece_is_pawn(piece p) { return (p & PAWN_FLAGS) != 0; }
constexpr bool piece_is_slider(piece p) { return (p & SLIDER_FLAGS) != 0; }
constexpr bool piece_is_colour(piece p, colour c) { return (p & colour_flag(c)) != 0; }

// Moves: destination bits 0-5, origin bits 6-11 (64-square indexes), flags bits 12-15.
inline constexpr move MOVE_NONE = 0;
inline constexpr move MOVE_NULL = 11;
inline constexpr move MOVE_CASTLE = 0x4000;
inline constexpr move MOVE_PROMOTE = 0x8000;
inline constexpr move MOVE_PROMOTE_KNIGHT = 0x8000;
inline constexpr move MOVE_PROMOTE_BISHOP = 0x9000;
inline constexpr move MOVE_PROMOTE_ROOK = 0xA000;
inline constexpr move MOVE_PROMOTE_QUEEN = 0xB000;
inline constexpr move MOVE_EN_PASSANT = 0xC000;
inline constexpr move MOVE_KIND_MASK = 0xC000;
inline constexpr move MOVE_FLAGS_MASK = 0xF000;

// Search values.
inline constexpr int VALUE_MATE = 30000;
inline constexpr int VALUE_EVAL_LIMIT = 29744;
inline constexpr int VALUE_NONE = -32767;
inline constexpr int MAX_HEIGHT = 256;
inline constexpr int MAX_DEPTH = 63;
inline constexpr int MAX_THREADS = 16;
