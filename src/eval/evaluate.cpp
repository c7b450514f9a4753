// Evaluation driver: weights, set-up and the combination of the terms.
#include "eval/evaluate.h"

#include <algorithm>
#include <cstring>

#include "board/keys.h"
#include "board/square_sets.h"
#include "common/options.h"
#include "eval/caches.h"
#include "eval/endgames.h"
#include "eval/eval_sets.h"
#include "eval/king_safety.h"
#include "eval/passers.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/pst_patterns.h"
#include "eval/weights.h"

// Scores a position by summing material, piece-square and pawn values and, unless a small ending
// supplies an exact one, the piece, king, passed-pawn and pattern terms, as an opening and an
// endgame figure blended by phase. evaluate tries the evaluation cache first and calls
// evaluate_full on a miss. This record holds the weights the terms read, so a setter clears a
// group of caches once that group is set up. The set-up functions release their caches, and
// eval_prepare allocates them again.
eval_settings evaluation = {
    {WEIGHT_UNIT, WEIGHT_UNIT, WEIGHT_UNIT, WEIGHT_UNIT, WEIGHT_UNIT},
    {{MATERIAL_BASE[MAT_PAWN][0], MATERIAL_BASE[MAT_PAWN][1]},
     {MATERIAL_BASE[MAT_KNIGHT][0], MATERIAL_BASE[MAT_KNIGHT][1]},
     {MATERIAL_BASE[MAT_BISHOP][0], MATERIAL_BASE[MAT_BISHOP][1]},
     {MATERIAL_BASE[MAT_ROOK][0], MATERIAL_BASE[MAT_ROOK][1]},
     {MATERIAL_BASE[MAT_QUEEN][0], MATERIAL_BASE[MAT_QUEEN][1]},
     {MATERIAL_BASE[MAT_BISHOP_PAIR][0], MATERIAL_BASE[MAT_BISHOP_PAIR][1]}},
    false,
    false,
    false,
};

// Turns a percentage into 1/WEIGHT_UNIT units; the 50 rounds to nearest for values from 0 up. With
// a unit of 256, 100 gives 256 and 33 gives 8498 / 100 = 84.
int option_weight(int value) { return (value * WEIGHT_UNIT + 50) / 100; }

namespace {

// The record's term weights, which the set-up and the setters write.
constexpr eval_weights& term_weights = evaluation.weights;

int read_weight(spin_option option) { return option_weight(option_int(option)); }

// Starts from MATERIAL_BASE each time, not from the value in use, so repeated changes do not
// compound.
void set_material_value(int kind, int weight) {
  for (int stage = 0; stage < 2; ++stage)
    evaluation.material_value[kind][stage] = weighted(MATERIAL_BASE[kind][stage], weight);
}

// Indexed by material kind, so the order must match the MAT_ constants; the extra last entry, at
// MAT_KINDS, is the weight of the whole material term.
constexpr spin_option MATERIAL_OPTIONS[] = {
    option_id::pawn,  option_id::knight,      option_id::bishop,  option_id::rook,
    option_id::queen, option_id::bishop_pair, option_id::material};

constexpr int OPPOSITE_BISHOP_SCALE = 8;

bool different_colours(square a, square b) {
  // Bit 0 of d tells whether the files differ in parity, bit 4 whether the ranks do. The colours
  // differ when just one of them is set: d = 0x01 gives true, d = 0x11 false.
  const int d = a ^ b;
  return (((d >> 4) ^ d) & 1) != 0;
}

}  // namespace

std::int16_t evaluate_full(const board& b, int thread) {
  const material_entry mat = material_probe(b, thread);
  int scale[COLOURS] = {mat.scale[WHITE], mat.scale[BLACK]};
  int opening = mat.opening + b.opening_sum;
  int endgame = mat.endgame + b.endgame_sum;
  const std::uint64_t pawn_attacks[COLOURS] = {pawn_attack_set(b.pawn_bits[WHITE], WHITE),
                                               pawn_attack_set(b.pawn_bits[BLACK], BLACK)};
  // Not const: score_king_safety may store a shelter in this entry.
  pawn_entry& pawns = pawn_probe_slot(b, thread);
  opening += pawns.opening;
  endgame += pawns.endgame;

  bool exact = false;
  if (b.man_count <= SMALL_ENDING_MEN) {
    int adjusted[COLOURS] = {scale[WHITE], scale[BLACK]};
    ending_scale(b, mat, pawns, adjusted);
    scale[WHITE] = std::min(scale[WHITE], adjusted[WHITE]);
    scale[BLACK] = std::min(scale[BLACK], adjusted[BLACK]);
    // Neither side can win, so the remaining terms would be scaled away anyway.
    if (scale[WHITE] == 0 && scale[BLACK] == 0) return 0;
    exact = ending_score(b, mat, opening, endgame);
  }
  if (!exact) {
    eval_sets sets;
    eval_sets_build(b, pawn_attacks, sets);
    score_pieces(b, mat, sets, opening, endgame);
    score_king_safety(b, mat, sets, pawns, opening, endgame);
    // Most pawn structures hold no passed pawn: no call then.
    if ((pawns.passed_files[WHITE] | pawns.passed_files[BLACK]) != 0)
      score_passed_pawns(b, pawns, opening, endgame);
    score_patterns(b, opening, endgame);
  }

  // Phase 0 takes the opening figure alone, PHASE_MAX the endgame figure alone.
  int score = (opening * (PHASE_MAX - mat.phase) + endgame * mat.phase) / PHASE_MAX;
  // The flag comes from material and cannot know square colours. It implies one bishop each and no
  // other piece, so entry 1, after the king, is the bishop.
  if ((mat.draw_flags & OPPOSITE_BISHOPS) &&
      different_colours(b.piece_list[WHITE][1], b.piece_list[BLACK][1])) {
    for (int& s : scale)
      if (s == SCALE_FULL) s = OPPOSITE_BISHOP_SCALE;
  }
  // Only the leading side's scale counts, since it tells how well that side can convert its lead.
  if (score > 0) score = score * scale[WHITE] / SCALE_FULL;
  if (score < 0) score = score * scale[BLACK] / SCALE_FULL;
  return static_cast<std::int16_t>(std::clamp(score, -VALUE_EVAL_LIMIT, VALUE_EVAL_LIMIT));
}

int evaluate(const board& b, int thread) {
  // The cached value is from White's view and without tempo, which lets both sides to move share a
  // slot when the key allows it.
  const hash_key key = eval_key(b, b.key, b.side_to_move);
  eval_entry& slot = eval_cache_slot(thread, key);
  int value;
  if (slot.tag == cache_tag(key)) {
    value = slot.value;
  } else {
    value = evaluate_full(b, thread);
    slot.tag = cache_tag(key);
    slot.value = static_cast<std::int16_t>(value);
  }
  // A value of 30 becomes 40 for White to move and -20 for Black: the tempo goes to whoever moves.
  return b.side_to_move == WHITE ? value + TEMPO : TEMPO - value;
}

void pawn_setup() {
  term_weights.pawn = read_weight(option_id::pawn_structure);
  pawn_caches_release();
  evaluation.pawn_ready = true;
}

void material_setup() {
  for (int kind = MAT_PAWN; kind < MAT_KINDS; ++kind)
    set_material_value(kind, read_weight(MATERIAL_OPTIONS[kind]));
  term_weights.material = read_weight(MATERIAL_OPTIONS[MAT_KINDS]);
  material_caches_release();
  evaluation.material_ready = true;
}

void eval_setup() {
  term_weights.activity = read_weight(option_id::piece_activity);
  term_weights.king = read_weight(option_id::king_safety);
  term_weights.passer = read_weight(option_id::passed_pawns);
  eval_caches_release();
  evaluation.eval_ready = true;
}

// Each allocation must follow its own set-up, which releases those caches.
void eval_prepare() {
  pawn_setup();
  pawn_caches_alloc();
  material_setup();
  material_caches_alloc();
  pst_build();
  eval_setup();
  eval_caches_alloc();
}

// An unknown kind changes no weight. Shelters kept in pawn entries stay valid here, as they are
// stored before the king weight is applied.
void set_term_weight(int value, int kind) {
  const int weight = option_weight(value);
  if (kind == TERM_ACTIVITY) term_weights.activity = weight;
  if (kind == TERM_KING) term_weights.king = weight;
  if (kind == TERM_PASSER) term_weights.passer = weight;
  if (evaluation.eval_ready) eval_caches_clear();
}

void set_pawn_weight(int value) {
  term_weights.pawn = option_weight(value);
  if (evaluation.pawn_ready) pawn_caches_clear();
}

void set_material_weight(int value, int kind) {
  const int weight = option_weight(value);
  if (kind == MATERIAL_KIND_ALL) {
    term_weights.material = weight;
  } else if (kind >= MATERIAL_KIND_PAWN && kind <= MATERIAL_KIND_BISHOP_PAIR) {
    // Setter kinds start at 1 and table rows at 0: MATERIAL_KIND_BISHOP, 3, writes row 2.
    set_material_value(kind - MATERIAL_KIND_PAWN, weight);
  }
  if (evaluation.material_ready) material_caches_clear();
}
