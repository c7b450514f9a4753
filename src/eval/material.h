// Material table: balance, phase, drawishness scales, ending ids and flags per material signature.
#pragma once

#include <cstdint>

#include "board/board.h"

// Recognised small endings: the exact signature, White's men listed first.
enum ending_id : std::uint8_t {
  ENDING_NONE = 0,
  ENDING_KK = 1,
  ENDING_KBK = 2,
  ENDING_KKB = 3,
  ENDING_KNK = 4,
  ENDING_KKN = 5,
  ENDING_KPK = 6,
  ENDING_KKP = 7,
  ENDING_KRK = 8,
  ENDING_KKR = 9,
  ENDING_KQK = 10,
  ENDING_KKQ = 11,
  ENDING_KQKQ = 12,
  ENDING_KQKR = 13,
  ENDING_KRKQ = 14,
  ENDING_KQKP = 15,
  ENDING_KPKQ = 16,
  ENDING_KRKR = 17,
  ENDING_KRKB = 18,
  ENDING_KBKR = 19,
  ENDING_KRKN = 20,
  ENDING_KNKR = 21,
  ENDING_KRKP = 22,
  ENDING_KPKR = 23,
  ENDING_KBNK = 24,
  ENDING_KKBN = 25,
  ENDING_KBKB = 26,
  ENDING_KBBK = 27,
  ENDING_KKBB = 28,
  ENDING_KBKP = 29,
  ENDING_KPKB = 30,
  ENDING_KBPK = 31,
  ENDING_KKBP = 32,
  ENDING_KNKN = 33,
  ENDING_KNNK = 34,
  ENDING_KKNN = 35,
  ENDING_KNKP = 36,
  ENDING_KPKN = 37,
  ENDING_KNPK = 38,
  ENDING_KKNP = 39,
  ENDING_KRPKR = 40,
  ENDING_KRKRP = 41,
  ENDING_KBPKB = 42,
  ENDING_KBKBP = 43,
};
inline constexpr int ENDING_COUNT = 44;

// draw_flags bits.
inline constexpr std::uint8_t DRAW_RECOGNISE = 1;
inline constexpr std::uint8_t OPPOSITE_BISHOPS = 2;

// side_flags bits, for a side S and its opponent O.
inline constexpr std::uint8_t SIDE_PAWNS_BISHOPS = 1;     // S: only pawns and bishops, a pawn
inline constexpr std::uint8_t SIDE_PAWNS_ONE_BISHOP = 2;  // as 1, at most one bishop, O has a piece
inline constexpr std::uint8_t SIDE_KNIGHT_PAWN = 4;       // S: exactly N + P, O has a piece
inline constexpr std::uint8_t SIDE_FACES_QUEEN = 8;       // O: a queen and at least 2 heavy/minor
inline constexpr std::uint8_t SIDE_FACES_ROOKS = 16;      // O: two rooks and at least 3 rook/minor

inline constexpr int SCALE_FULL = 16;
inline constexpr int PHASE_MAX = 256;

// 16 bytes, cached per thread; begins with the tag (high half of the material key).
struct material_entry {
  std::uint32_t tag;
  std::uint8_t ending;
  std::uint8_t draw_flags;
  std::uint8_t side_flags[COLOURS];
  std::uint8_t scale[COLOURS];
  std::int16_t phase;
  std::int16_t opening;
  std::int16_t endgame;
};
static_assert(sizeof(material_entry) == 16, "material_entry is 16 bytes");

// Base values per stage, before their option weights (eval/weights.h).
enum material_kind {
  MAT_PAWN,
  MAT_KNIGHT,
  MAT_BISHOP,
  MAT_ROOK,
  MAT_QUEEN,
  MAT_BISHOP_PAIR,
  MAT_KINDS
};
inline constexpr int MATERIAL_BASE[MAT_KINDS][2] = {
    {80, 90}, {325, 325}, {330, 330}, {520, 520}, {1015, 1015}, {50, 50},
};

// All fields but the tag, from the board's kind counts.
material_entry material_compute(const board& b);
