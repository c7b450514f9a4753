// Material signature terms: balance with corrections, phase, scales, ending id and flags.
#include "eval/material.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "board/psq.h"
#include "eval/weights.h"

namespace {

// One side's men other than the king.
struct side_count {
  // count_side and parse_side fill these by position, so the order matters.
  int pawns, knights, bishops, rooks, queens;
};

constexpr int minors(const side_count& s) { return s.knights + s.bishops; }
// Strength in minor pieces, pawns left out: a rook counts 2 and a queen 4, so queen and knight
// make 5.
constexpr int units(const side_count& s) {
  return s.knights + s.bishops + 2 * s.rooks + 4 * s.queens;
}
// Here a rook counts 1 and a queen 2, so a limit of 2 admits one queen or two rooks.
constexpr int majors(const side_count& s) { return s.rooks + 2 * s.queens; }
constexpr int pieces(const side_count& s) { return s.knights + s.bishops + s.rooks + s.queens; }
constexpr bool has_heavy_or_pawn(const side_count& s) { return s.pawns + s.rooks + s.queens > 0; }
constexpr bool same(const side_count& a, const side_count& b) {
  return a.pawns == b.pawns && a.knights == b.knights && a.bishops == b.bishops &&
         a.rooks == b.rooks && a.queens == b.queens;
}

// Counts the men named after a king in a signature such as "KRP".
constexpr side_count parse_side(const char* text, int begin, int end) {
  side_count s{0, 0, 0, 0, 0};
  // An empty range is a bare king.
  if (begin >= end) return s;
  for (int i = begin; i < end; ++i) {
    switch (text[i]) {
      case 'P':
        ++s.pawns;
        break;
      case 'N':
        ++s.knights;
        break;
      case 'B':
        ++s.bishops;
        break;
      case 'R':
        ++s.rooks;
        break;
      case 'Q':
        ++s.queens;
        break;
      default:
        break;
    }
  }
  return s;
}

struct ending_signature {
  side_count white, black;
};

// The search starts after White's king. The name must hold a second K, or the loop runs past its
// end, which stops compilation when the table is built.
constexpr int second_king(const char* name) {
  int i = 1;
  while (name[i] != 'K') ++i;
  return i;
}
constexpr int name_length(const char* name) {
  int i = 0;
  while (name[i] != 0) ++i;
  return i;
}
// For "KRPKR" the second king is at 3, so White gets the text from 1 up to 3, "RP", and Black the
// text from 4 up to 5, "R".
constexpr ending_signature parse_ending(const char* name) {
  const int k = second_king(name);
  return {parse_side(name, 1, k), parse_side(name, k + 1, name_length(name))};
}

// Indexed by ending id; entry 0 is unused.
constexpr const char* ENDING_NAMES[ENDING_COUNT] = {
    "",     "KK",   "KBK",  "KKB",  "KNK",  "KKN",  "KPK",  "KKP",   "KRK",   "KKR",   "KQK",
    "KKQ",  "KQKQ", "KQKR", "KRKQ", "KQKP", "KPKQ", "KRKR", "KRKB",  "KBKR",  "KRKN",  "KNKR",
    "KRKP", "KPKR", "KBNK", "KKBN", "KBKB", "KBBK", "KKBB", "KBKP",  "KPKB",  "KBPK",  "KKBP",
    "KNKN", "KNNK", "KKNN", "KNKP", "KPKN", "KNPK", "KKNP", "KRPKR", "KRKRP", "KBPKB", "KBKBP",
};

// Must grow if a longer name joins ENDING_NAMES, because ending_of gives up above this count
// before it searches.
constexpr int MAX_ENDING_MEN = 3;  // men other than kings in the largest recognised ending

constexpr std::array<ending_signature, ENDING_COUNT> ENDING_SIGNATURES = [] {
  std::array<ending_signature, ENDING_COUNT> table{};
  // Entry 0 stays all zero and so looks like bare kings; ending_of also starts at 1, which makes
  // bare kings match "KK" instead.
  for (int id = 1; id < ENDING_COUNT; ++id) table[id] = parse_ending(ENDING_NAMES[id]);
  return table;
}();

int ending_of(const side_count& w, const side_count& b) {
  const int men = w.pawns + pieces(w) + b.pawns + pieces(b);
  if (men > MAX_ENDING_MEN) return ENDING_NONE;
  for (int id = 1; id < ENDING_COUNT; ++id) {
    const ending_signature& sig = ENDING_SIGNATURES[id];
    // Colours are compared as named, so KRK and KKR have separate ids.
    if (same(sig.white, w) && same(sig.black, b)) return id;
  }
  return ENDING_NONE;
}

// Scale of side s against o when s is ahead.
int side_scale(const side_count& s, const side_count& o) {
  const int su = units(s);
  const int ou = units(o);
  if (s.pawns == 0) {
    // With no pawns, one unit is a single minor piece, which cannot win alone.
    if (su == 1) return 0;
    // Two knights keep a scale of 1 only against a king with pawns and no pieces.
    if (su == 2 && s.knights == 2) return (ou != 0 || o.pawns == 0) ? 0 : 1;
    // Must come before the next test, which would give this ending 2: the lead is 2 - 1 = 1 and
    // there are no majors.
    if (su == 2 && s.bishops == 2 && ou == 1 && o.knights == 1) return 8;
    // A lead of at most one minor is hardly a win without pawns. Rook against bishop leads by 2 -
    // 1 and gets 2; queen against rook leads by 4 - 2 and stays full.
    if (su - ou <= 1 && majors(s) <= 2) return 2;
    return SCALE_FULL;
  }
  if (s.pawns == 1 && (minors(o) > 0 || o.rooks > 0)) {
    // A minor is given up if there is one, otherwise a rook.
    const int ou_after = minors(o) > 0 ? ou - 1 : ou - 2;  // o gives a piece for the pawn
    if (su == 1 || (su == 2 && s.knights == 2)) return 4;
    // Rook, bishop and pawn against rook and knight: 3 - (3 - 1) = 1, so 8. Rook and pawn against
    // rook: 2 - (2 - 2) = 2, so full.
    if (su - ou_after <= 1 && majors(s) <= 2) return 8;
  }
  return SCALE_FULL;
}

std::uint8_t side_flags_of(const side_count& s, const side_count& o) {
  std::uint8_t flags = 0;
  // Pawns are required but bishops are not: a side with pawns alone qualifies too.
  const bool pawns_bishops = s.knights + s.rooks + s.queens == 0 && s.pawns > 0;
  const bool opponent_has_piece = pieces(o) > 0;
  if (pawns_bishops) flags |= SIDE_PAWNS_BISHOPS;
  if (pawns_bishops && s.bishops <= 1 && opponent_has_piece) flags |= SIDE_PAWNS_ONE_BISHOP;
  if (s.knights == 1 && s.pawns == 1 && s.bishops + s.rooks + s.queens == 0 && opponent_has_piece)
    flags |= SIDE_KNIGHT_PAWN;
  // A queen needs a second piece beside her. score_king_safety works out shelter only under this
  // flag, and looks at attacks under this one or the next.
  if (o.queens > 0 && pieces(o) >= 2) flags |= SIDE_FACES_QUEEN;
  // Queens are not counted here: two rooks and a knight make 3 and set the flag, two rooks alone
  // do not.
  if (o.rooks >= 2 && o.rooks + minors(o) >= 3) flags |= SIDE_FACES_ROOKS;
  return flags;
}

std::uint8_t draw_flags_of(const side_count& w, const side_count& b, int ending) {
  std::uint8_t flags = 0;
  if (!has_heavy_or_pawn(w) && !has_heavy_or_pawn(b)) {
    // Two minors qualify only as bishop against bishop or knight against knight; bishop against
    // knight does not.
    if (minors(w) + minors(b) <= 1 || ending == ENDING_KBKB || ending == ENDING_KNKN)
      flags |= DRAW_RECOGNISE;
  } else if (ending == ENDING_KPK || ending == ENDING_KKP || ending == ENDING_KBPK ||
             ending == ENDING_KKBP) {
    // The flag marks material that can be drawn; the placement still has to be checked by
    // recognised_draw.
    flags |= DRAW_RECOGNISE;
  }
  const bool lone_bishops = w.bishops == 1 && b.bishops == 1 &&
                            w.knights + w.rooks + w.queens + b.knights + b.rooks + b.queens == 0;
  // Despite the flag's name, the square colours are unknown here; evaluate_full compares the
  // bishops' squares before it lowers a scale.
  if (lone_bishops && std::abs(w.pawns - b.pawns) <= 2) flags |= OPPOSITE_BISHOPS;
  return flags;
}

constexpr int PHASE_UNITS = 24;

int phase_of(const side_count& w, const side_count& b) {
  // The starting pieces use up all 24 units: 8 for queens, 8 for rooks, 4 for bishops and 4 for
  // knights. That gives phase 0, and bare kings give PHASE_MAX.
  int p = PHASE_UNITS - 4 * (w.queens + b.queens) - 2 * (w.rooks + b.rooks) -
          (w.bishops + b.bishops) - (w.knights + b.knights);
  // Promotions can push the piece total above 24.
  if (p < 0) p = 0;
  // Adding half the divisor rounds to nearest. With one rook each, p is 20, so the phase is 20/24
  // of PHASE_MAX.
  return (p * PHASE_MAX + PHASE_UNITS / 2) / PHASE_UNITS;
}

int side_material(const side_count& s, int stage) {
  const int(&value)[MAT_KINDS][2] = evaluation.material_value;
  int v = s.pawns * value[MAT_PAWN][stage] + s.knights * value[MAT_KNIGHT][stage] +
          s.bishops * value[MAT_BISHOP][stage] + s.rooks * value[MAT_ROOK][stage] +
          s.queens * value[MAT_QUEEN][stage];
  // Added once for two or more bishops, whatever the colours of their squares.
  if (s.bishops >= 2) v += value[MAT_BISHOP_PAIR][stage];
  return v;
}

constexpr int PAWN_MAJORITY_BONUS = 30;
constexpr int PAWN_ENDING_MIN_PAWNS = 5;
constexpr int ROOK_REDUNDANCY_OPENING = 20;
constexpr int ROOK_REDUNDANCY_ENDGAME = 10;
constexpr int PAWN_BASE_COUNT = 5;
constexpr int PAWN_COUNT_STEP = 5;
constexpr int QUEEN_KNIGHT_BONUS = 12;
constexpr int ROOK_BISHOP_OPENING = 8;
constexpr int ROOK_BISHOP_ENDGAME = 10;
constexpr int PIECE_LEAD_BASE = 36;
constexpr int PIECE_LEAD_PER_PAWN = 8;

// Overwrites op and eg with White's total less Black's; every later correction adds for White and
// subtracts for Black.
void add_balance(const side_count& w, const side_count& b, int& op, int& eg) {
  op = side_material(w, STAGE_OPENING) - side_material(b, STAGE_OPENING);
  eg = side_material(w, STAGE_ENDGAME) - side_material(b, STAGE_ENDGAME);

  // Pure pawn endings with at least six pawns: the side with more gets a flat bonus, however large
  // its majority.
  if (w.pawns + b.pawns > PAWN_ENDING_MIN_PAWNS && pieces(w) + pieces(b) == 0 &&
      w.pawns != b.pawns) {
    const int bonus = w.pawns > b.pawns ? PAWN_MAJORITY_BONUS : -PAWN_MAJORITY_BONUS;
    op += bonus;
    eg += bonus;
  }
  // The penalty grows with the square of the extra rooks: two rooks cost 20 in the opening figure,
  // three cost 80.
  if (w.rooks >= 2) {
    op -= ROOK_REDUNDANCY_OPENING * (w.rooks - 1) * (w.rooks - 1);
    eg -= ROOK_REDUNDANCY_ENDGAME * (w.rooks - 1) * (w.rooks - 1);
  }
  if (b.rooks >= 2) {
    op += ROOK_REDUNDANCY_OPENING * (b.rooks - 1) * (b.rooks - 1);
    eg += ROOK_REDUNDANCY_ENDGAME * (b.rooks - 1) * (b.rooks - 1);
  }
  // Rooks gain as their own side's pawns go: with 8 pawns each white rook costs White 5 * 3 = 15,
  // with 3 pawns it earns 10. Only the opening figure changes.
  op += PAWN_COUNT_STEP *
        (b.rooks * (b.pawns - PAWN_BASE_COUNT) - w.rooks * (w.pawns - PAWN_BASE_COUNT));
  // Knights go the other way, in the endgame figure only: 8 own pawns add 15 per knight, 3 take
  // away 10.
  eg += PAWN_COUNT_STEP *
        (w.knights * (w.pawns - PAWN_BASE_COUNT) - b.knights * (b.pawns - PAWN_BASE_COUNT));

  // The queen and knight bonus applies only with no rooks on the board, and only while the
  // opponent lacks that pair.
  if (w.rooks == 0 && b.rooks == 0) {
    if (w.queens > 0 && w.knights > 0 && (b.queens == 0 || b.knights == 0)) {
      op += QUEEN_KNIGHT_BONUS;
      eg += QUEEN_KNIGHT_BONUS;
    }
    if (b.queens > 0 && b.knights > 0 && (w.queens == 0 || w.knights == 0)) {
      op -= QUEEN_KNIGHT_BONUS;
      eg -= QUEEN_KNIGHT_BONUS;
    }
  }
  // Likewise rook and bishop count as a pair only once both queens are gone.
  if (w.queens == 0 && b.queens == 0) {
    if (w.rooks > 0 && w.bishops > 0 && (b.rooks == 0 || b.bishops == 0)) {
      op += ROOK_BISHOP_OPENING;
      eg += ROOK_BISHOP_ENDGAME;
    }
    if (b.rooks > 0 && b.bishops > 0 && (w.rooks == 0 || w.bishops == 0)) {
      op -= ROOK_BISHOP_OPENING;
      eg -= ROOK_BISHOP_ENDGAME;
    }
  }
  // Counts pieces, not their worth, so a queen is one piece. A lead of two or more with four pawns
  // adds 36 + 8 * 4 = 68.
  if (pieces(w) > pieces(b) + 1) {
    op += PIECE_LEAD_BASE + PIECE_LEAD_PER_PAWN * w.pawns;
    eg += PIECE_LEAD_BASE + PIECE_LEAD_PER_PAWN * w.pawns;
  }
  if (pieces(b) > pieces(w) + 1) {
    op -= PIECE_LEAD_BASE + PIECE_LEAD_PER_PAWN * b.pawns;
    eg -= PIECE_LEAD_BASE + PIECE_LEAD_PER_PAWN * b.pawns;
  }
}

// The balance is kept in 16 bits; extreme option weights saturate instead of wrapping round.
std::int16_t saturate16(int v) {
  return static_cast<std::int16_t>(
      std::clamp(v, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
}

// kind_count slots follow piece_index: WP, BP, WN, BN, WB, BB, WR, BR, WQ, BQ, WK, BK.
side_count count_side(const board& b, colour c) {
  // Each kind has two neighbouring slots, White's first, so the colour is added to an even base;
  // black rooks are at 6 + 1.
  return {b.kind_count[0 + c], b.kind_count[2 + c], b.kind_count[4 + c], b.kind_count[6 + c],
          b.kind_count[8 + c]};
}

}  // namespace

// Works from the piece counts and the current weights alone, never from squares, so positions with
// equal counts get equal entries until a weight changes.
material_entry material_compute(const board& b) {
  const side_count w = count_side(b, WHITE);
  const side_count k = count_side(b, BLACK);
  material_entry e{};
  e.ending = static_cast<std::uint8_t>(ending_of(w, k));
  // Needs the ending id set just before.
  e.draw_flags = draw_flags_of(w, k, e.ending);
  e.scale[WHITE] = static_cast<std::uint8_t>(side_scale(w, k));
  e.scale[BLACK] = static_cast<std::uint8_t>(side_scale(k, w));
  // side_scale would leave 2 for each side here. With both at 0, evaluate_full returns 0 at once.
  if (e.ending == ENDING_KQKQ || e.ending == ENDING_KRKR) {
    e.scale[WHITE] = 0;
    e.scale[BLACK] = 0;
  }
  e.side_flags[WHITE] = side_flags_of(w, k);
  e.side_flags[BLACK] = side_flags_of(k, w);
  e.phase = static_cast<std::int16_t>(phase_of(w, k));
  int op = 0;
  int eg = 0;
  add_balance(w, k, op, eg);
  // The weight covers the corrections as well as the piece values, and saturation comes after it,
  // on the final figure.
  e.opening = saturate16(weighted(op, evaluation.weights.material));
  e.endgame = saturate16(weighted(eg, evaluation.weights.material));
  return e;
}
