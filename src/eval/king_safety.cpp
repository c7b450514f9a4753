// King safety: pawn shelter and storm, and the pieces that reach the squares around the king.
#include "eval/king_safety.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "board/attack.h"
#include "board/square_sets.h"
#include "eval/pawns.h"
#include "eval/weights.h"

namespace {

constexpr int RANK_INDEX_NONE = 11;  // FIRST of an empty set
constexpr int ALL_RANKS = 0xFF;

// The board's approach kinds (king_approach, approach_kind).
constexpr int ZONE_KNIGHT = 0;
constexpr int ZONE_BISHOP = 1;
constexpr int ZONE_ROOK = 2;
constexpr int ZONE_QUEEN = 3;
constexpr int ZONE_KINDS = APPROACH_KINDS;

// Attack kinds reported by king_attack_kind.
constexpr int REACH_NONE = 0;
constexpr int REACH_OPEN = 1;
constexpr int REACH_GUARDED_PIECE = 2;
constexpr int REACH_BATTERY = 3;
constexpr int REACH_BLOCKED = 4;

constexpr int SHELTER_FULL = 36;  // no own pawn on the file
constexpr int SHELTER_INTACT = 13;
constexpr int SHELTER_INTACT_CASTLE = 14;
constexpr int SHELTER_ENDGAME_SHARE = 32;  // 1/256 units
constexpr int STORM_RANK_5 = 10;           // enemy pawn on the defender's fifth rank
constexpr int STORM_RANK_4 = 30;
constexpr int STORM_RANK_3 = 60;
// The storming pawn's rank in the attacker's own relative rank index.
constexpr int STORM_INDEX_FAR = 7;
constexpr int STORM_INDEX_MID = 8;
constexpr int STORM_INDEX_NEAR = 9;

constexpr int ATTACK_SCALE[16] = {0,   0,   32,  64,  128, 192, 224, 240,
                                  248, 252, 254, 255, 256, 256, 256, 256};
constexpr int ATTACK_COUNT_MAX = 15;
constexpr int ATTACK_OPENING = -10;
constexpr int ATTACK_ENDGAME = -5;
constexpr int ATTACK_ENDGAME_COUNT = 5;  // endgame term when more attackers than this
constexpr int QUEEN_SHELTER_STEPS = 4;
constexpr int ROOKS_SHELTER_STEPS = 3;
constexpr int QUEEN_ATTACK_BONUS = 2;

constexpr int KNIGHT_ATTACK_WEIGHT = 2;
constexpr int BISHOP_ATTACK_WEIGHT = 2;
constexpr int ROOK_ATTACK_WEIGHT = 4;
constexpr int QUEEN_ATTACK_WEIGHT = 8;

constexpr int CASTLE_KING_SIDE[COLOURS] = {1, 4};
constexpr int CASTLE_QUEEN_SIDE[COLOURS] = {2, 8};
// A side's two castling rights as bits 0 and 1: the flags moved down by twice the colour.
constexpr int CASTLE_RIGHTS_SHIFT = 2;
constexpr int CASTLE_RIGHTS_OF_WHITE = CASTLE_KING_SIDE[WHITE] | CASTLE_QUEEN_SIDE[WHITE];
constexpr int CASTLE_KEY_SHIFT = 6;  // above the king's 64-square index

constexpr int square_distance(square a, square b) {
  const int df = std::abs(file_of(a) - file_of(b));
  const int dr = std::abs(rank_of(a) - rank_of(b));
  return df > dr ? df : dr;
}

// [piece code]: the weight of a knight, bishop, rook or queen of either colour in the attack.
constexpr std::array<int, BOARD_SIZE> build_attack_weights() {
  std::array<int, BOARD_SIZE> weights{};
  for (colour c = WHITE; c <= BLACK; ++c) {
    const piece flag = colour_flag(c);
    weights[KNIGHT_FLAG | flag] = KNIGHT_ATTACK_WEIGHT;
    weights[BISHOP_FLAG | flag] = BISHOP_ATTACK_WEIGHT;
    weights[ROOK_FLAG | flag] = ROOK_ATTACK_WEIGHT;
    weights[QUEEN_FLAGS | flag] = QUEEN_ATTACK_WEIGHT;
  }
  return weights;
}
constexpr auto ATTACK_WEIGHT = build_attack_weights();

// Shelter penalty of a file's rank set: 36 - d² by the distance d of the lowest own pawn from
// the eighth rank.
constexpr int shelter_of_set(int set) {
  const int first = set == 0 ? RANK_INDEX_NONE : RANK_INDEX_FIRST + __builtin_ctz(set);
  const int d = RANK_INDEX_NONE - first;
  return SHELTER_FULL - d * d;
}

// Storm penalty of a file's enemy rank set, by the most advanced enemy pawn (the attacker's own
// relative rank).
constexpr int storm_of_set(int set) {
  if (set == 0) return 0;
  switch (RANK_INDEX_FIRST + 31 - __builtin_clz(static_cast<unsigned>(set))) {
    case STORM_INDEX_FAR:
      return STORM_RANK_5;
    case STORM_INDEX_MID:
      return STORM_RANK_4;
    case STORM_INDEX_NEAR:
      return STORM_RANK_3;
    default:
      return 0;
  }
}

// [rank set]: one of the two penalties above.
constexpr std::array<int, RANK_SETS> build_rank_set_table(int (*penalty)(int)) {
  std::array<int, RANK_SETS> table{};
  for (int set = 0; set < RANK_SETS; ++set) table[set] = penalty(set);
  return table;
}
constexpr auto SHELTER_PENALTY = build_rank_set_table(shelter_of_set);
constexpr auto STORM_PENALTY = build_rank_set_table(storm_of_set);

int shelter_file(const board& b, colour s, int f, int allowed) {
  return SHELTER_PENALTY[b.pawn_ranks[s][f] & allowed];
}

int storm_file(const board& b, colour s, int f) { return STORM_PENALTY[b.pawn_ranks[s ^ 1][f]]; }

int shelter_at_king(const board& b, colour s, square k) {
  const int kf = file_of(k);
  const int allowed = pawn_bit_tables.ge[rank_of(k) ^ rank_flip[s]];
  int p0;
  if (kf == FILE_A) {
    p0 = 2 * shelter_file(b, s, FILE_A, allowed) + shelter_file(b, s, FILE_B, allowed) +
         shelter_file(b, s, FILE_C, allowed) * 128 / WEIGHT_UNIT;
  } else if (kf == FILE_H) {
    p0 = 2 * shelter_file(b, s, FILE_H, allowed) + shelter_file(b, s, FILE_G, allowed) +
         shelter_file(b, s, FILE_F, allowed) * 128 / WEIGHT_UNIT;
  } else {
    p0 = 2 * shelter_file(b, s, kf, allowed) + shelter_file(b, s, kf - 1, allowed) +
         shelter_file(b, s, kf + 1, allowed);
  }
  if (p0 == 0) {
    const bool can_castle = (b.castle_flags & (CASTLE_KING_SIDE[s] | CASTLE_QUEEN_SIDE[s])) != 0;
    p0 = can_castle ? SHELTER_INTACT_CASTLE : SHELTER_INTACT;
  }
  p0 += storm_file(b, s, kf);
  if (kf != FILE_A) p0 += storm_file(b, s, kf - 1);
  if (kf != FILE_H) p0 += storm_file(b, s, kf + 1);
  return p0;
}

// Shelter of the castled position around file centre, flanked by the two other files.
int shelter_castled(const board& b, colour s, int centre, int side1, int side2) {
  int a = shelter_file(b, s, centre, ALL_RANKS) + shelter_file(b, s, side1, ALL_RANKS) +
          shelter_file(b, s, side2, ALL_RANKS);
  if (a == 0) a = SHELTER_INTACT_CASTLE;
  return a + storm_file(b, s, centre) + storm_file(b, s, side1) + storm_file(b, s, side2);
}

int shelter_of(const board& b, colour s) {
  const int s0 = shelter_at_king(b, s, b.piece_list[s][0]);
  int best = s0;
  if (b.castle_flags & CASTLE_KING_SIDE[s])
    best = std::min(best, shelter_castled(b, s, FILE_G, FILE_F, FILE_H));
  if (b.castle_flags & CASTLE_QUEEN_SIDE[s])
    best = std::min(best, shelter_castled(b, s, FILE_B, FILE_A, FILE_C));
  return (s0 + best) / 2;
}

// Shelter of side s, from the pawn entry when it holds one for the same king square and
// castling rights. A shelter is never below SHELTER_INTACT, so 0 marks none kept; one too large
// for a byte is not kept.
int kept_shelter(const board& b, colour s, pawn_entry& pawns) {
  const int key = index_of_square(b.piece_list[s][0]) |
                  ((b.castle_flags >> (CASTLE_RIGHTS_SHIFT * s)) & CASTLE_RIGHTS_OF_WHITE)
                      << CASTLE_KEY_SHIFT;
  if (pawns.shelter[s] != 0 && pawns.shelter_key[s] == key) return pawns.shelter[s];
  const int shelter = shelter_of(b, s);
  if (shelter <= UINT8_MAX) {
    pawns.shelter_key[s] = static_cast<std::uint8_t>(key);
    pawns.shelter[s] = static_cast<std::uint8_t>(shelter);
  }
  return shelter;
}

struct side_score {
  int op, eg;
};

// [zone kind][64-square index of the king]: the squares from which a piece of that kind
// reaches a square next to the king on an empty board (the king_approach list is not empty).
constexpr std::array<std::array<square_set, 64>, ZONE_KINDS> build_zone_reach() {
  std::array<std::array<square_set, 64>, ZONE_KINDS> reach{};
  for (int kind = 0; kind < ZONE_KINDS; ++kind)
    for (int ki = 0; ki < 64; ++ki)
      for (int fi = 0; fi < 64; ++fi)
        if (king_approach[kind][square_of_index(ki) - square_of_index(fi) + DELTA_OFFSET][0] != 0)
          reach[kind][ki] |= square_set{1} << fi;
  return reach;
}
constexpr auto ZONE_REACH = build_zone_reach();

// A man b_sq of the defender two squares from the king, close enough to block its escape.
bool blocks_near_king(square b_sq, square k) {
  if (square_distance(b_sq, k) != 2) return false;
  if (std::abs(rank_of(b_sq) - rank_of(k)) <= 1) return true;
  const int files = std::abs(file_of(b_sq) - file_of(k));
  const bool edge_king = file_of(k) == FILE_A || file_of(k) == FILE_H;
  return files <= (edge_king ? 2 : 1);
}

// reach holds the squares the piece reaches over the occupied set (a slider's first men on its
// lines included); each listed square next to the king is looked at in turn.
template <int kind>
[[gnu::always_inline]] inline int reach_kind(const board& b, square from, square king,
                                             square_set reach, square_set occupied,
                                             std::uint64_t defender_pawn_attacks) {
  const colour own = colour_of(b.squares[from]);
  const colour defender = own ^ 1;
  constexpr piece slider_flag = kind == ZONE_BISHOP ? BISHOP_FLAG : ROOK_FLAG;
  int result = REACH_NONE;
  for (const int* o = king_approach[kind][king - from + DELTA_OFFSET].data(); *o != 0; ++o) {
    const square t = from + *o;
    const int t_index = index64_of[t];  // next to the king: in the mailbox, -1 off the board
    if (t_index < 0) continue;
    const square_set t_bit = square_set{1} << t_index;
    const piece at_t = b.squares[t];
    const bool guarded = (defender_pawn_attacks & t_bit) != 0;
    if (kind == ZONE_KNIGHT || (reach & t_bit) != 0) {
      if (at_t == EMPTY || !guarded) return REACH_OPEN;
      // A guarded pawn on the square itself stops the slider there; nothing stands behind it.
      if (!piece_is_pawn(at_t))
        result = REACH_GUARDED_PIECE;
      else if (result == REACH_NONE)
        result = REACH_BLOCKED;
      continue;
    }
    if (result == REACH_GUARDED_PIECE) continue;
    const int slot = line_slot_of_delta(t - from);
    const int from_index = index_of_square(from);
    const int blocker_index = first_beyond_on_slot(slot, from_index, occupied);
    const square s = square_of_index(blocker_index);
    const piece blocker = b.squares[s];
    if (kind != ZONE_QUEEN && (blocker & slider_flag) && piece_is_colour(blocker, own)) {
      if ((squares_between_on_slot(slot, blocker_index, t_index) & occupied) == 0)
        result = REACH_BATTERY;
    } else if (piece_is_colour(blocker, defender) && blocks_near_king(s, king)) {
      result = REACH_BLOCKED;
    }
  }
  return result;
}

// Counts the attackers of one zone kind in the set that reach the king's neighbourhood, and their
// weight.
template <int kind>
void add_attackers(const board& b, const eval_sets& sets, square_set attackers, square king,
                   square_set defender_pawn_attacks, int& n, int& weight) {
  for (; attackers != 0; attackers &= attackers - 1) {
    const int index = __builtin_ctzll(attackers);
    const square from = square_of_index(index);
    const int reach =
        reach_kind<kind>(b, from, king, sets.reach[index], sets.occupied, defender_pawn_attacks);
    if (reach == REACH_NONE) continue;
    ++n;
    if (reach == REACH_OPEN) weight += ATTACK_WEIGHT[b.squares[from]];
    if (reach == REACH_GUARDED_PIECE) weight += ATTACK_WEIGHT[b.squares[from]] / 2;
  }
}

// Attack on side s's king by the opponent's pieces.
void king_attack(const board& b, const material_entry& mat, const eval_sets& sets, colour s,
                 int shelter, side_score& out) {
  const side_sets& attacker = sets.side[s ^ 1];
  const square k = b.piece_list[s][0];
  const int ki = index_of_square(k);
  const square_set defender_pawn_attacks = sets.side[s].pawn_attacks;
  const int pawn_hit = (attacker.pawn_attacks & king_steps_from_index(ki)) != 0 ? 1 : 0;
  int n = 0, weight = 0;
  add_attackers<ZONE_KNIGHT>(b, sets, attacker.knights & ZONE_REACH[ZONE_KNIGHT][ki], k,
                             defender_pawn_attacks, n, weight);
  add_attackers<ZONE_BISHOP>(b, sets, attacker.bishops & ZONE_REACH[ZONE_BISHOP][ki], k,
                             defender_pawn_attacks, n, weight);
  const int minors = n;
  add_attackers<ZONE_ROOK>(b, sets, attacker.rooks & ZONE_REACH[ZONE_ROOK][ki], k,
                           defender_pawn_attacks, n, weight);
  add_attackers<ZONE_QUEEN>(b, sets, attacker.queens & ZONE_REACH[ZONE_QUEEN][ki], k,
                            defender_pawn_attacks, n, weight);
  const int heavy = n - minors;
  if (mat.side_flags[s] & SIDE_FACES_QUEEN) {
    if (n > 1)
      n += pawn_hit + QUEEN_ATTACK_BONUS + std::min(shelter / SHELTER_FULL, QUEEN_SHELTER_STEPS);
  } else if (n > 2) {
    n += pawn_hit + std::min(shelter / SHELTER_FULL, ROOKS_SHELTER_STEPS);
  }
  const int scale = ATTACK_SCALE[std::min(n, ATTACK_COUNT_MAX)];
  out.op += scale * weight * ATTACK_OPENING / WEIGHT_UNIT;
  if (n > ATTACK_ENDGAME_COUNT || heavy > 1)
    out.eg += scale * weight * ATTACK_ENDGAME / WEIGHT_UNIT;
}

}  // namespace

int king_attack_kind(const board& b, piece attacker, square from, square king,
                     std::uint64_t defender_pawn_attacks) {
  const int kind = approach_kind[attacker];
  if (kind < 0 || (ZONE_REACH[kind][index_of_square(king)] & set_of(from)) == 0) return REACH_NONE;
  const square_set occupied = b.men_bits[WHITE] | b.men_bits[BLACK];
  const int index = index_of_square(from);
  switch (kind) {
    case ZONE_KNIGHT:
      return reach_kind<ZONE_KNIGHT>(b, from, king, 0, occupied, defender_pawn_attacks);
    case ZONE_BISHOP:
      return reach_kind<ZONE_BISHOP>(b, from, king, bishop_reach(index, occupied), occupied,
                                     defender_pawn_attacks);
    case ZONE_ROOK:
      return reach_kind<ZONE_ROOK>(b, from, king, rook_reach(index, occupied), occupied,
                                   defender_pawn_attacks);
    default:
      return reach_kind<ZONE_QUEEN>(b, from, king, queen_reach(index, occupied), occupied,
                                    defender_pawn_attacks);
  }
}

void score_king_safety(const board& b, const material_entry& mat, const eval_sets& sets,
                       pawn_entry& pawns, int& opening, int& endgame) {
  side_score s[COLOURS] = {};
  for (colour c = WHITE; c <= BLACK; ++c) {
    int shelter = 0;
    if (mat.side_flags[c] & SIDE_FACES_QUEEN) {
      shelter = kept_shelter(b, c, pawns);
      s[c].op -= shelter;
      s[c].eg -= shelter * SHELTER_ENDGAME_SHARE / WEIGHT_UNIT;
    }
    if (mat.side_flags[c] & (SIDE_FACES_QUEEN | SIDE_FACES_ROOKS))
      king_attack(b, mat, sets, c, shelter, s[c]);
  }
  opening += (s[WHITE].op - s[BLACK].op) * evaluation.weights.king / WEIGHT_UNIT;
  endgame += (s[WHITE].eg - s[BLACK].eg) * evaluation.weights.king / WEIGHT_UNIT;
}
