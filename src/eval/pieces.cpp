// Piece activity: safe mobility, threats and x-rays, outposts, bad bishops, rook and queen files.
#include "eval/pieces.h"

#include <array>

#include "board/attack.h"
#include "board/psq.h"
#include "board/square_sets.h"
#include "eval/eval_sets.h"
#include "eval/pawns.h"
#include "eval/weights.h"

namespace {

// Relative rank indexes.

using pieces_detail::THREAT_PAWN;

// Mobility by counted squares. A count never exceeds the squares the piece reaches on an empty
// board (8, 13, 14, 27), so every index stays in range.
constexpr int KNIGHT_MOBILITY[2][9] = {{-16, -12, -8, -4, 0, 4, 8, 12, 16},
                                       {-22, -14, -8, -4, 0, 4, 8, 12, 16}};
constexpr int BISHOP_MOBILITY[2][14] = {{-15, -10, -5, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50},
                                        {-21, -12, -5, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50}};
constexpr int ROOK_MOBILITY[2][15] = {{-11, -7, -4, -2, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20},
                                      {-19, -13, -8, -4, 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40}};
constexpr int QUEEN_EARLY_ENDGAME[5] = {-24, -17, -11, -7, -3};
constexpr int QUEEN_MOBILITY_PIVOT = 5;

// Outpost base by relative rank and file; 0 outside the outpost region.
constexpr int OUTPOST_BASE = 160;
constexpr int OUTPOST_ADVANCED = 192;  // fifth and sixth ranks, c- to f-files
constexpr int outpost_base(int file, int rank) {
  const bool centre = file >= FILE_C && file <= FILE_F;
  if (rank == RANK_4) return centre ? OUTPOST_BASE : 0;
  if (rank == RANK_5 || rank == RANK_6) {
    if (centre) return OUTPOST_ADVANCED;
    if (file == FILE_B || file == FILE_G) return OUTPOST_BASE;
  }
  return 0;
}

// [colour]: the squares (64-square index) where a knight may stand on an outpost.
constexpr std::array<square_set, COLOURS> build_outpost_regions() {
  std::array<square_set, COLOURS> regions{};
  for (int i = 0; i < 64; ++i) {
    const int file = FILE_A + (i & 7), rank = RANK_1 + (i >> 3);
    if (outpost_base(file, rank) != 0) regions[WHITE] |= square_set{1} << i;
    if (outpost_base(file, RANK_1 + RANK_8 - rank) != 0) regions[BLACK] |= square_set{1} << i;
  }
  return regions;
}
constexpr auto OUTPOST_REGIONS = build_outpost_regions();

constexpr int PAWN_ATTACKED_PENALTY = 25;
constexpr int PINNED_ATTACKED_PENALTY = 50;
constexpr int BEHIND_PAWN_BONUS = 4;
constexpr int BLOCKED_BISHOP_OPENING = 2;
constexpr int BLOCKED_BISHOP_ENDGAME = 4;
constexpr int ROOK_OWN_PAWN_FILE = 10;
constexpr int ROOK_OPEN_FILE = 10;
constexpr int ROOK_KING_FILE = 20;
constexpr int ROOK_KING_NEAR_FILE = 10;
constexpr int OUTPOST_SCALE = 3;

// Seventh-rank and enemy-pawn bonuses of rooks and queens, opening / endgame.
struct heavy_bonus {
  int seventh_attack[2];  // the opponent can still attack: full bonus
  int seventh_quiet[2];
  int per_pawn[2];
};
constexpr heavy_bonus ROOK_BONUS = {{20, 40}, {10, 20}, {4, 12}};
constexpr heavy_bonus QUEEN_BONUS = {{10, 20}, {5, 10}, {1, 8}};

constexpr std::uint64_t DARK_SQUARES = 0xAA55AA55AA55AA55ULL;
constexpr std::uint64_t RANK_1_BITS = 0xFFULL;

enum slider_kind { SLIDER_BISHOP, SLIDER_ROOK, SLIDER_QUEEN };

constexpr bool is_bishop(piece p) { return (p & QUEEN_FLAGS) == BISHOP_FLAG; }
constexpr bool is_rook(piece p) { return (p & QUEEN_FLAGS) == ROOK_FLAG; }
constexpr bool is_queen(piece p) { return (p & QUEEN_FLAGS) == QUEEN_FLAGS; }
constexpr bool is_king(piece p) { return (p & KING_FLAG) != 0; }
constexpr bool is_pawn(piece p) { return (p & PAWN_FLAGS) != 0; }

// [mailbox square]: the square's bit in a 64-square set; 0 off the board.
constexpr std::array<std::uint64_t, BOARD_SIZE> build_square_bits() {
  std::array<std::uint64_t, BOARD_SIZE> bits{};
  for (square sq = 0; sq < BOARD_SIZE; ++sq)
    bits[sq] = square_is_real(sq) ? 1ULL << ((rank_of(sq) - RANK_1) * 8 + file_of(sq) - FILE_A) : 0;
  return bits;
}
constexpr auto SQUARE_BIT = build_square_bits();

inline std::uint64_t bit_of(square sq) { return SQUARE_BIT[sq]; }

// [colour][64-square index]: the squares of the forward cone on the index's own colour, where a
// pawn hems in a bishop.
constexpr std::array<std::array<square_set, 64>, COLOURS> build_bishop_cones() {
  std::array<std::array<square_set, 64>, COLOURS> cones{};
  for (int i = 0; i < 64; ++i) {
    const square_set colour_set = (DARK_SQUARES >> i & 1) ? DARK_SQUARES : ~DARK_SQUARES;
    for (colour c = WHITE; c <= BLACK; ++c)
      cones[c][i] = forward_cone[c][make_square(i & 7, i >> 3)] & colour_set;
  }
  return cones;
}
constexpr auto BISHOP_CONE = build_bishop_cones();

struct piece_context {
  const board& b;
  const eval_sets& sets;
  colour c;
  colour o;
  std::uint64_t enemy_attacks;  // squares the opponent's pawns attack
  std::uint64_t own_attacks;
  const int* threats;  // threat_value[c]
  square_set occupied;
  square_set enemy_men;
  square_set targets;  // squares a move to counts for mobility: not own, not pawn-hit
  bool safe(square sq) const { return (enemy_attacks & bit_of(sq)) == 0; }
  int threat(square sq) const { return threats[b.squares[sq]]; }
  int threat_at(int index) const { return threats[b.squares[square_of_index(index)]]; }
};

struct activity {
  int mobility;
  int threat;
};

// Can the slider look through enemy man x (on square xs) onto z (on zs) along the line slot?
template <slider_kind kind>
bool xray_counts(const piece_context& ctx, int slot, square xs, square zs) {
  const piece x = ctx.b.squares[xs];
  const piece z = ctx.b.squares[zs];
  const int tz = ctx.threat(zs);
  const int low_bar = is_pawn(x) && !ctx.safe(xs) ? THREAT_PAWN : 0;
  if constexpr (kind == SLIDER_BISHOP) {
    if (is_bishop(x) || is_bishop(z) || tz <= low_bar) return false;
    return (z & (KING_FLAG | ROOK_FLAG)) != 0 || ctx.safe(zs);
  } else if constexpr (kind == SLIDER_ROOK) {
    if (is_rook(x) || is_rook(z) || (line_slot_is_vertical(slot) && is_pawn(x)) || tz <= 0)
      return false;
    return is_queen(z) || is_king(z) || ctx.safe(zs);
  } else {
    if (line_slot_is_diagonal(slot)) {
      if (is_bishop(x) || is_queen(x) || is_bishop(z) || is_queen(z) || tz <= low_bar) return false;
    } else {
      if (is_rook(x) || is_queen(x) || is_pawn(x) || is_rook(z) || is_queen(z) || tz <= 0)
        return false;
    }
    return is_king(z) || ctx.safe(zs);
  }
}

template <slider_kind kind>
square_set slider_reach(int index, square_set occupied) {
  if constexpr (kind == SLIDER_BISHOP)
    return bishop_reach(index, occupied);
  else
    return rook_reach(index, occupied);
}

// A slider's safe empty squares and safe enemy men at the ends of its lines, where an own slider
// of its kind in the way lets a line go on; an enemy man met first is looked through onto the
// man behind it.
template <slider_kind kind>
activity slider_activity(const piece_context& ctx, int index) {
  const square_set direct = ctx.sets.reach[index];
  square_set lines = direct;
  activity a{0, 0};
  if constexpr (kind != SLIDER_QUEEN) {
    const side_sets& own = ctx.sets.side[ctx.c];
    const square_set see_through = kind == SLIDER_BISHOP ? own.diagonal : own.straight;
    if ((direct & see_through) != 0) {
      lines = slider_reach<kind>(index, ctx.occupied & ~see_through);
      for (square_set hit = lines & ~direct & ctx.enemy_men & ~ctx.enemy_attacks; hit != 0;
           hit &= hit - 1)
        a.threat += ctx.threat_at(__builtin_ctzll(hit));
    }
  }
  a.mobility = kind == SLIDER_QUEEN ? popcount64(lines & ctx.targets)
                                    : count_few_squares(lines & ctx.targets);
  const square from = square_of_index(index);
  for (square_set first = direct & ctx.enemy_men; first != 0; first &= first - 1) {
    const int xi = __builtin_ctzll(first);
    if ((ctx.enemy_attacks >> xi & 1) == 0) a.threat += ctx.threat_at(xi);
    const square xs = square_of_index(xi);
    const int slot = line_slot_of_delta(xs - from);
    const int zi = first_beyond_on_slot(slot, xi, ctx.occupied);
    // Nothing behind it up to the edge: the border is worth nothing, so no x-ray counts.
    if (zi >= 0 && xray_counts<kind>(ctx, slot, xs, square_of_index(zi)))
      a.threat += ctx.threat_at(zi) / 2;
  }
  return a;
}

struct side_score {
  int op, eg;
};

// Outpost score of a knight; sets protected_outpost.
void knight_outpost(const piece_context& ctx, square sq, side_score& s, bool& protected_outpost) {
  const board& b = ctx.b;
  const pawn_bit_table_set& t = pawn_bit_tables;
  const int f = file_of(sq);
  const int r = relative_rank_index(sq, ctx.c);
  const int base = outpost_base(f, r);
  protected_outpost = false;
  if (base == 0 || !ctx.safe(sq)) return;
  const bool guarded = (ctx.own_attacks & bit_of(sq)) != 0;
  protected_outpost = guarded;
  int factor = guarded ? 2 : 0;
  const int enemy_beside = t.rev[b.pawn_ranks[ctx.o][f - 1] | b.pawn_ranks[ctx.o][f + 1]];
  if ((enemy_beside & t.gt[r]) == 0 && (enemy_beside & (t.prev2[r] | t.eq[r])) != 0) {
    factor += 2;
    if (r >= RANK_5) {
      if ((t.rev[b.pawn_ranks[ctx.o][f]] & t.gt[r]) != 0) factor += 1;
      if ((b.pawn_ranks[ctx.c][f - 1] & t.eq[r - 1]) && (b.pawn_ranks[ctx.c][f + 1] & t.eq[r - 1]))
        factor += 2;
    }
  }
  const int v = base * factor * OUTPOST_SCALE / WEIGHT_UNIT;
  s.op += v;
  s.eg += v;
}

// A knight's jumps to safe empty squares and onto safe enemy men; threats count half again from
// a protected outpost.
activity knight_jumps(const piece_context& ctx, int index, bool protected_outpost) {
  const square_set reached = square_sets_detail::KNIGHT_SETS[index] & ctx.targets;
  activity a{count_few_squares(reached), 0};
  for (square_set hit = reached & ctx.enemy_men; hit != 0; hit &= hit - 1) {
    const int t = ctx.threat_at(__builtin_ctzll(hit));
    a.threat += t + (protected_outpost ? t / 2 : 0);
  }
  return a;
}

void score_knight(const piece_context& ctx, int index, side_score& s) {
  bool protected_outpost = false;
  if ((OUTPOST_REGIONS[ctx.c] >> index & 1) != 0)
    knight_outpost(ctx, square_of_index(index), s, protected_outpost);
  const activity a = knight_jumps(ctx, index, protected_outpost);
  s.op += KNIGHT_MOBILITY[STAGE_OPENING][a.mobility] + a.threat;
  s.eg += KNIGHT_MOBILITY[STAGE_ENDGAME][a.mobility] + 2 * a.threat;
}

void score_bishop(const piece_context& ctx, int index, side_score& s) {
  const activity a = slider_activity<SLIDER_BISHOP>(ctx, index);
  s.op += BISHOP_MOBILITY[STAGE_OPENING][a.mobility] + a.threat;
  s.eg += BISHOP_MOBILITY[STAGE_ENDGAME][a.mobility] + 2 * a.threat;
  // Own pawns, and enemy pawns that another enemy pawn guards, on the bishop's colour ahead.
  const std::uint64_t blockers =
      ctx.b.pawn_bits[ctx.c] | (ctx.b.pawn_bits[ctx.o] & ctx.enemy_attacks);
  const int n = count_few_squares(BISHOP_CONE[ctx.c][index] & blockers);
  s.op -= BLOCKED_BISHOP_OPENING * n;
  s.eg -= BLOCKED_BISHOP_ENDGAME * n;
}

int enemy_pawns_in_line(const piece_context& ctx, square sq) {
  const std::uint64_t lines =
      (FILE_A_SET << (file_of(sq) - FILE_A)) | (RANK_1_BITS << (8 * (rank_of(sq) - RANK_1)));
  return count_few_squares(ctx.b.pawn_bits[ctx.o] & lines);
}

// Rook or queen on the fifth rank and beyond (relative rank index r), above all on the seventh
// against a king on the eighth.
void score_advanced_heavy(const piece_context& ctx, int r, square sq, const material_entry& mat,
                          const heavy_bonus& bonus, side_score& s) {
  const bool king_on_eighth = relative_rank_index(ctx.b.piece_list[ctx.o][0], ctx.c) == RANK_8;
  const bool seventh = r == RANK_7 && king_on_eighth;
  if ((mat.side_flags[ctx.o] & (SIDE_FACES_QUEEN | SIDE_FACES_ROOKS)) && seventh) {
    s.op += bonus.seventh_attack[STAGE_OPENING];
    s.eg += bonus.seventh_attack[STAGE_ENDGAME];
    return;
  }
  if (seventh) {
    s.op += bonus.seventh_quiet[STAGE_OPENING];
    s.eg += bonus.seventh_quiet[STAGE_ENDGAME];
  }
  const int k = enemy_pawns_in_line(ctx, sq);
  s.op += bonus.per_pawn[STAGE_OPENING] * k;
  s.eg += bonus.per_pawn[STAGE_ENDGAME] * k;
}

// Most rooks and queens stand below the fifth rank: nothing to add, and no call made.
inline void score_heavy_placement(const piece_context& ctx, square sq, const material_entry& mat,
                                  const heavy_bonus& bonus, side_score& s) {
  const int r = relative_rank_index(sq, ctx.c);
  if (r >= RANK_5) score_advanced_heavy(ctx, r, sq, mat, bonus, s);
}

void score_rook(const piece_context& ctx, int index, const material_entry& mat, side_score& s) {
  const square sq = square_of_index(index);
  const activity a = slider_activity<SLIDER_ROOK>(ctx, index);
  s.op += ROOK_MOBILITY[STAGE_OPENING][a.mobility] + a.threat;
  s.eg += ROOK_MOBILITY[STAGE_ENDGAME][a.mobility] + 2 * a.threat;
  const int f = file_of(sq);
  if (ctx.b.pawn_ranks[ctx.c][f] != 0) {
    s.op -= ROOK_OWN_PAWN_FILE;
    s.eg -= ROOK_OWN_PAWN_FILE;
  } else {
    if (ctx.b.pawn_ranks[ctx.o][f] == 0) {
      s.op += ROOK_OPEN_FILE;
      s.eg += ROOK_OPEN_FILE;
    }
    if (mat.side_flags[ctx.o] & SIDE_FACES_QUEEN) {
      const int king_file = file_of(ctx.b.piece_list[ctx.o][0]);
      if (king_file == f) s.op += ROOK_KING_FILE;
      if (king_file == f - 1 || king_file == f + 1) s.op += ROOK_KING_NEAR_FILE;
    }
  }
  score_heavy_placement(ctx, sq, mat, ROOK_BONUS, s);
}

int queen_mobility(int stage, int m) {
  if (stage == STAGE_OPENING) return m - QUEEN_MOBILITY_PIVOT;
  if (m < QUEEN_MOBILITY_PIVOT) return QUEEN_EARLY_ENDGAME[m];
  return 2 * (m - QUEEN_MOBILITY_PIVOT);
}

void score_queen(const piece_context& ctx, int index, const material_entry& mat, side_score& s) {
  const square sq = square_of_index(index);
  const activity a = slider_activity<SLIDER_QUEEN>(ctx, index);
  s.op += queen_mobility(STAGE_OPENING, a.mobility) + a.threat / 3;
  s.eg += queen_mobility(STAGE_ENDGAME, a.mobility) + a.threat;
  score_heavy_placement(ctx, sq, mat, QUEEN_BONUS, s);
}

// Knights and bishops on the second to fourth rank with an own pawn directly in front.
constexpr square_set RANKS_2_TO_4 = 0x00000000FFFFFF00ULL;
constexpr square_set RANKS_5_TO_7 = 0x00FFFFFF00000000ULL;

int minors_behind_pawn(const board& b, colour c, square_set minors) {
  if (c == WHITE) return count_few_squares(((minors & RANKS_2_TO_4) << 8) & b.pawn_bits[WHITE]);
  return count_few_squares(((minors & RANKS_5_TO_7) >> 8) & b.pawn_bits[BLACK]);
}

// Pieces an enemy pawn attacks, the more so when a pin holds them.
void score_pawn_attacked(const piece_context& ctx, square_set pieces, side_score& s) {
  for (square_set hit = pieces & ctx.enemy_attacks; hit != 0; hit &= hit - 1) {
    const square sq = square_of_index(__builtin_ctzll(hit));
    const int penalty =
        pinned_immobile(ctx.b, sq, ctx.c) ? PINNED_ATTACKED_PENALTY : PAWN_ATTACKED_PENALTY;
    s.op -= penalty;
    s.eg -= penalty;
  }
}

side_score score_side(const piece_context& ctx, const material_entry& mat) {
  const side_sets& own = ctx.sets.side[ctx.c];
  side_score s{0, 0};
  for (square_set set = own.knights; set != 0; set &= set - 1)
    score_knight(ctx, __builtin_ctzll(set), s);
  for (square_set set = own.bishops; set != 0; set &= set - 1)
    score_bishop(ctx, __builtin_ctzll(set), s);
  for (square_set set = own.rooks; set != 0; set &= set - 1)
    score_rook(ctx, __builtin_ctzll(set), mat, s);
  for (square_set set = own.queens; set != 0; set &= set - 1)
    score_queen(ctx, __builtin_ctzll(set), mat, s);
  s.op += BEHIND_PAWN_BONUS * minors_behind_pawn(ctx.b, ctx.c, own.knights | own.bishops);
  score_pawn_attacked(ctx, own.knights | own.diagonal | own.rooks, s);
  return s;
}

}  // namespace

void score_pieces(const board& b, const material_entry& mat, const eval_sets& sets, int& opening,
                  int& endgame) {
  side_score s[COLOURS];
  for (colour c = WHITE; c <= BLACK; ++c) {
    const colour o = c ^ 1;
    const piece_context ctx{b,
                            sets,
                            c,
                            o,
                            sets.side[o].pawn_attacks,
                            sets.side[c].pawn_attacks,
                            threat_value[c].data(),
                            sets.occupied,
                            sets.side[o].men,
                            ~sets.side[c].men & ~sets.side[o].pawn_attacks};
    s[c] = score_side(ctx, mat);
  }
  opening += (s[WHITE].op - s[BLACK].op) * evaluation.weights.activity / WEIGHT_UNIT;
  endgame += (s[WHITE].eg - s[BLACK].eg) * evaluation.weights.activity / WEIGHT_UNIT;
}
