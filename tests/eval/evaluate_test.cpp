// Evaluation driver: term composition, weights, caches, scaling and the final bound.
#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/psq.h"
#include "eval/caches.h"
#include "eval/endgames.h"
#include "eval/eval_sets.h"
#include "eval/king_safety.h"
#include "eval/passers.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/weights.h"
#include "eval_fixture.h"
#include "support/address_limit.h"

namespace {

// Middlegame and endgame positions with passers, weak pawns, active pieces and exposed kings.
const char* const POSITIONS[] = {
    START_FEN,
    "r2qk2r/pp3ppp/2n5/3P4/8/2N5/PP3PPP/R2QK2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 1",
    "2r3k1/1p3ppp/p3p3/3pP3/1P1P4/P3QN2/5PPP/2q3K1 w - - 0 1",
    "8/5pk1/6p1/1P5p/7P/6P1/5PK1/8 w - - 0 1",
    "6k1/5p2/6p1/8/1P6/8/r4PPP/3R2K1 w - - 0 1",
    "r3k2r/1pp2ppp/p1nbbq2/3pp3/3PP3/P1NBBQ2/1PP2PPP/R3K2R b KQkq - 0 1",
    "4k3/1p1b4/8/8/8/8/P1P1P3/2B1K3 w - - 0 1",
    "8/8/4k3/8/2P5/8/3K4/8 b - - 0 1",
};

// Which parts of the evaluation a reference composition includes.
struct parts {
  bool material = true;
  bool minor_major_pst = true;  // knight, bishop, rook and queen tables
  bool pawn_pst = true;
  // The king's two tables have separate switches because different options govern them: King
  // Safety weights the opening table, Piece Activity the endgame one.
  bool king_opening_pst = true;
  bool king_endgame_pst = true;
  bool pieces = true;
  bool king_safety = true;
  bool passers = true;
};

// Holds a second way to compose the score from the public terms, to compare with evaluate_full.
// The `parts` switches leave terms out of that reference, and apply_option does the same to the
// real evaluation through its weights.
class EvaluateTest : public EvalFixture {
 protected:
  static void pst_sums(const board& b, const parts& p, int& opening, int& endgame) {
    opening = endgame = 0;
    for (int sq = 0; sq < BOARD_SIZE; ++sq) {
      const piece pc = b.squares[sq];
      // The loop runs over the whole mailbox, including its border, so EDGE squares have to be
      // skipped before piece_index is used.
      if (pc == EMPTY || pc == EDGE) continue;
      const int idx = piece_index[pc];
      // Both colours of a kind have neighbouring indices, so halving drops the colour. The table
      // itself is read with the full index, and its values are simply added because they are
      // already in White's view.
      const int kind = idx / 2;  // 0 pawn .. 5 king
      const bool open = kind == 0 ? p.pawn_pst : kind == 5 ? p.king_opening_pst : p.minor_major_pst;
      const bool end = kind == 0 ? p.pawn_pst : kind == 5 ? p.king_endgame_pst : p.minor_major_pst;
      if (open) opening += piece_square_table[idx][index64_of[sq]][STAGE_OPENING];
      if (end) endgame += piece_square_table[idx][index64_of[sq]][STAGE_ENDGAME];
    }
  }

  // The combination rules applied to the public terms, independently of the driver's code.
  static int reference(const board& b, const parts& p) {
    // The entries are computed and not probed, so no cached value from earlier weights can slip
    // into the reference.
    const material_entry mat = material_compute(b);
    const pawn_entry pawns = pawn_compute(b);
    int ps_op, ps_eg;
    pst_sums(b, p, ps_op, ps_eg);
    int op = (p.material ? mat.opening : 0) + ps_op + pawns.opening;
    int eg = (p.material ? mat.endgame : 0) + ps_eg + pawns.endgame;
    int scale_w = mat.scale[WHITE], scale_b = mat.scale[BLACK];
    bool exact = false;
    // With at most five men the ending rules come first. They can only lower the scales, and two
    // zero scales settle the result as 0 before any term is added. An exact mating score then
    // replaces the piece, king, passer and pattern terms.
    if (b.man_count <= 5) {
      int adjusted[COLOURS] = {scale_w, scale_b};
      ending_scale(b, mat, pawns, adjusted);
      scale_w = std::min(scale_w, adjusted[WHITE]);
      scale_b = std::min(scale_b, adjusted[BLACK]);
      if (scale_w == 0 && scale_b == 0) return 0;
      exact = ending_score(b, mat, op, eg);
    }
    if (!exact) {
      const std::uint64_t w = b.pawn_bits[WHITE], k = b.pawn_bits[BLACK];
      std::uint64_t attacks[COLOURS];
      attacks[WHITE] = 0;
      attacks[BLACK] = 0;
      for (int s = 0; s < 64; ++s) {  // square by square, not by shifts
        const int f = s % 8;
        if (w >> s & 1) {
          // The file test stops wrapping round the board: from a2, index 8, adding 7 would give
          // 15, which is h2 on the same rank.
          if (f > 0 && s + 7 < 64) attacks[WHITE] |= 1ULL << (s + 7);
          if (f < 7 && s + 9 < 64) attacks[WHITE] |= 1ULL << (s + 9);
        }
        if (k >> s & 1) {
          if (f > 0 && s - 9 >= 0) attacks[BLACK] |= 1ULL << (s - 9);
          if (f < 7 && s - 7 >= 0) attacks[BLACK] |= 1ULL << (s - 7);
        }
      }
      eval_sets sets;
      eval_sets_build(b, attacks, sets);
      if (p.pieces) score_pieces(b, mat, sets, op, eg);
      if (p.king_safety) {
        // The king safety call works on a copy, so whatever it writes to the entry cannot reach
        // `pawns`, which the passer term reads next.
        pawn_entry fresh = pawns;
        score_king_safety(b, mat, sets, fresh, op, eg);
      }
      if (p.passers) score_passed_pawns(b, pawns, op, eg);
      score_patterns(b, op, eg);
    }
    // Phase 0 is pure opening and 256 pure endgame. With op 100, eg 20 and phase 64 the result is
    // (100 * 192 + 20 * 64) / 256 = 80.
    int score = (op * (256 - mat.phase) + eg * mat.phase) / 256;
    if ((mat.draw_flags & OPPOSITE_BISHOPS) != 0) {
      // Slot 0 of a piece list is the king, so slot 1 is the bishop here. The sum of all four
      // coordinates is odd exactly when the bishops stand on different colours. Only a full scale
      // of 16 is halved; a lower one stays as it is.
      const square wb = b.piece_list[WHITE][1], bb = b.piece_list[BLACK][1];
      const bool differ = ((file_of(wb) + rank_of(wb) + file_of(bb) + rank_of(bb)) & 1) != 0;
      if (differ && scale_w == 16) scale_w = 8;
      if (differ && scale_b == 16) scale_b = 8;
    }
    // The sign picks the scale of the side that is ahead. Integer division truncates towards zero,
    // so a position and its colour flip lose the same amount.
    if (score > 0) score = score * scale_w / 16;
    if (score < 0) score = score * scale_b / 16;
    return std::clamp(score, -VALUE_EVAL_LIMIT, VALUE_EVAL_LIMIT);
  }

  // The shell's reaction to a changed evaluation option.
  static void apply_option(const char* name, int value) {
    // The text alone changes no weight in use, so the matching setter has to follow. Three of the
    // options also weight the piece-square tables, which are rebuilt last, once the new weight is
    // set.
    option_set_text(name, std::to_string(value).c_str());
    const std::string n = name;
    if (n == "Piece Activity") set_term_weight(value, TERM_ACTIVITY);
    if (n == "King Safety") set_term_weight(value, TERM_KING);
    if (n == "Passed Pawns") set_term_weight(value, TERM_PASSER);
    if (n == "Pawn Structure") set_pawn_weight(value);
    if (n == "Material") set_material_weight(value, MATERIAL_KIND_ALL);
    if (n == "Piece Activity" || n == "King Safety" || n == "Pawn Structure") pst_build();
  }
};

TEST_F(EvaluateTest, FullEvaluationCombinesTheTermsInOrder) {
  for (const char* fen : POSITIONS) {
    const board b = from_fen(fen);
    int op, eg;
    pst_sums(b, parts{}, op, eg);
    // Checks pst_sums against the sums kept by the board before the reference relies on them.
    ASSERT_EQ(op, b.opening_sum) << fen;
    ASSERT_EQ(eg, b.endgame_sum) << fen;
    EXPECT_EQ(evaluate_full(b, 0), reference(b, parts{})) << fen;
  }
}

struct removal_case {
  const char* option;
  parts without;
};

TEST_F(EvaluateTest, EachWeightAtZeroRemovesExactlyItsTerms) {
  parts no_activity, no_king, no_passers, no_material;
  no_activity.pieces = no_activity.minor_major_pst = no_activity.king_endgame_pst = false;
  no_king.king_safety = no_king.king_opening_pst = false;
  no_passers.passers = false;
  no_material.material = false;
  const removal_case cases[] = {{"Piece Activity", no_activity},
                                {"King Safety", no_king},
                                {"Passed Pawns", no_passers},
                                {"Material", no_material}};
  for (const removal_case& c : cases) {
    int expected[std::size(POSITIONS)];
    int i = 0;
    // The expected values are taken at full weights with the parts left out, before the option
    // changes. A weight of 0 must then give the same scores as leaving its terms out.
    for (const char* fen : POSITIONS) expected[i++] = reference(from_fen(fen), c.without);
    apply_option(c.option, 0);
    i = 0;
    for (const char* fen : POSITIONS)  // boards set up afresh: their sums use the new tables
      EXPECT_EQ(evaluate_full(from_fen(fen), 0), expected[i++]) << c.option << ": " << fen;
    apply_option(c.option, 100);
  }
  // Pawn structure at 0: the pawn table and the weighted pawn terms go; the connected-pawn part
  // of the entry's opening stays, and its endgame is 0.
  int expected[std::size(POSITIONS)];
  parts no_pawn_pst;
  no_pawn_pst.pawn_pst = false;
  // Here the option is set before the reference runs, the reverse of the loop above. No `parts`
  // switch can separate the weighted pawn terms from the connected-pawn part that remains.
  apply_option("Pawn Structure", 0);
  int i = 0;
  for (const char* fen : POSITIONS) {
    const board b = from_fen(fen);
    EXPECT_EQ(pawn_compute(b).endgame, 0) << fen;
    expected[i++] = reference(b, no_pawn_pst);
  }
  i = 0;
  for (const char* fen : POSITIONS)
    EXPECT_EQ(evaluate_full(from_fen(fen), 0), expected[i++]) << "Pawn Structure: " << fen;
}

TEST_F(EvaluateTest, SideToMoveSharesTheEntryAboveFivePiecesOnly) {
  struct sharing_case {
    const char* white_to_move;
    bool shared;
  };
  const sharing_case cases[] = {
      {"r2qk2r/pp3ppp/2n5/3P4/8/2N5/PP3PPP/R2QK2R w KQkq - 0 1", true},
      {"4k3/pp4pp/8/3P4/8/8/PP3PPP/R3K3 w - - 0 1", false},  // three kings and pieces
  };
  for (const sharing_case& c : cases) {
    std::string black_fen = c.white_to_move;
    black_fen.replace(black_fen.find(" w "), 3, " b ");
    const board white = from_fen(c.white_to_move);
    const board black = from_fen(black_fen);
    // White is to move, so taking off the tempo leaves the score in White's view.
    const int v = evaluate(white, 0) - TEMPO;
    ASSERT_EQ(v, evaluate_full(white, 0));
    // Pawn weight changes clear only the pawn caches: a shared entry still answers.
    const pawn_entry before = pawn_compute(white);
    apply_option("Pawn Structure", 0);
    ASSERT_NE(pawn_compute(white).endgame, before.endgame) << "position needs pawn terms";
    const int fresh = evaluate_full(black, 0);
    // If both scores were equal, the next check could not tell a shared entry from a new
    // calculation.
    ASSERT_NE(fresh, v) << c.white_to_move;
    // A shared entry returns White's old score negated for Black. Without sharing Black's score is
    // calculated again with the changed pawn weight.
    EXPECT_EQ(evaluate(black, 0), c.shared ? TEMPO - v : TEMPO - fresh) << c.white_to_move;
    EXPECT_EQ(evaluate(white, 0), v + TEMPO) << "white's own entry stays: " << c.white_to_move;
    apply_option("Pawn Structure", 100);
  }
}

// Each option reaction clears exactly the caches it names. Stale weights are planted directly in
// the weight variables (which clears nothing), so a surviving entry shows its old value.
struct clearing_case {
  // The label also steers the test: "passer" and "material" are compared below to choose which
  // weight to plant, so renaming a case changes what it does.
  const char* what;
  void (*apply)();
  bool eval, material, pawn;
};

TEST_F(EvaluateTest, WeightChangesClearExactlyTheirCaches) {
  const clearing_case cases[] = {
      {"activity", [] { set_term_weight(100, TERM_ACTIVITY); }, true, false, false},
      {"king", [] { set_term_weight(100, TERM_KING); }, true, false, false},
      {"passer", [] { set_term_weight(100, TERM_PASSER); }, true, false, false},
      // The pawn entry only depends on its own weight, so this reaction really changes it.
      {"pawn structure", [] { set_pawn_weight(0); }, false, false, true},
      {"pawn", [] { set_material_weight(100, MATERIAL_KIND_PAWN); }, false, true, false},
      {"queen", [] { set_material_weight(100, MATERIAL_KIND_QUEEN); }, false, true, false},
      {"bishop pair", [] { set_material_weight(100, MATERIAL_KIND_BISHOP_PAIR); }, false, true,
       false},
      {"material", [] { set_material_weight(100, MATERIAL_KIND_ALL); }, false, true, false},
  };
  const board b = from_fen(POSITIONS[1]);
  for (const clearing_case& c : cases) {
    restore_defaults();
    const int eval_before = evaluate(b, 0);
    const material_entry mat_before = material_probe(b, 0);
    const pawn_entry pawn_before = pawn_probe(b, 0);
    // Plant stale weights the reaction itself does not reset.
    const bool resets_passer = std::string(c.what) == "passer";
    eval_weights& weights = evaluation.weights;
    (resets_passer ? weights.activity : weights.passer) = 0;
    if (std::string(c.what) == "material") {
      int(&pawn_value)[2] = evaluation.material_value[MAT_PAWN];
      pawn_value[0] = pawn_value[1] = 0;  // White is a pawn up
    } else {
      weights.material = 0;
    }
    weights.pawn = 0;
    c.apply();
    const bool eval_changed = evaluate(b, 0) != eval_before;
    const material_entry mat_after = material_probe(b, 0);
    const pawn_entry pawn_after = pawn_probe(b, 0);
    EXPECT_EQ(eval_changed, c.eval) << c.what;
    EXPECT_EQ(mat_after.opening != mat_before.opening, c.material) << c.what;
    EXPECT_EQ(pawn_after.endgame != pawn_before.endgame, c.pawn) << c.what;
  }
}

TEST_F(EvaluateTest, DeadDrawsAndZeroScales) {
  const char* draws[] = {
      "q7/8/8/4k3/8/8/8/1Q2K3 w - - 0 1",  // KQKQ: both scales 0
      "r7/8/8/4k3/8/8/8/R3K3 b - - 0 1",   // KRKR
      "8/8/8/4k3/8/8/8/2B1K3 w - - 0 1",   // KBK
      "8/8/8/4k3/8/8/8/1N2K3 b - - 0 1",   // KNK
      "8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1",  // KNNK although a mating bonus is added
      "8/8/8/4kn2/8/8/8/4K3 w - - 0 1",    // KKN: Black ahead, Black's scale 0
  };
  for (const char* fen : draws) {
    const board b = from_fen(fen);
    EXPECT_EQ(evaluate_full(b, 0), 0) << fen;
    // A draw is 0 from both sides, so only the tempo is left whoever is to move.
    EXPECT_EQ(evaluate(b, 0), TEMPO) << fen;
    EXPECT_EQ(evaluate_full(from_fen(flip_fen(fen)), 0), 0) << fen;
  }
}

// With every term weight at 0 only material and the unweighted parts remain, so the scaling of
// the side ahead can be checked against the material entry alone.
TEST_F(EvaluateTest, ScaleOfTheSideAheadAndOppositeBishops) {
  struct scaled_case {
    const char* fen;
    int scale_of_side_ahead;
  };
  const scaled_case cases[] = {
      {"8/p7/8/4k3/8/8/8/1NN1K3 w - - 0 1", 1},           // KNNKP: White ahead, scale 1
      {"n7/8/8/4k3/8/8/8/2BBK3 w - - 0 1", 8},            // KBBKN
      {"4k3/1p1b4/8/8/8/8/P1P1P3/2B1K3 w - - 0 1", 8},    // bishops on different colours
      {"4k3/1pb5/8/8/8/8/P1P1P3/2B1K3 w - - 0 1", 16},    // bishops on one colour
      {"4k3/1p1b4/8/8/8/8/P1P1P3/1NB1K3 w - - 0 1", 16},  // a knight too: no halving
  };
  for (const char* option : {"Piece Activity", "King Safety", "Passed Pawns", "Pawn Structure"})
    apply_option(option, 0);
  for (const scaled_case& c : cases) {
    for (int flipped = 0; flipped < 2; ++flipped) {
      const std::string fen = flipped ? flip_fen(c.fen) : c.fen;
      const board b = from_fen(fen);
      const material_entry mat = material_compute(b);
      const pawn_entry pawns = pawn_compute(b);
      // The connected-pawn part survives a Pawn Structure weight of 0 and would upset the sum
      // below, so the chosen positions must not contain it.
      ASSERT_EQ(pawns.opening, 0) << "no connected pawns wanted: " << fen;
      int op = mat.opening, eg = mat.endgame;
      score_patterns(b, op, eg);
      const int blended = (op * (256 - mat.phase) + eg * mat.phase) / 256;
      // Makes sure the intended side is ahead, White as listed and Black when flipped; otherwise
      // the other side's scale would be the one tested.
      ASSERT_EQ(blended > 0, flipped == 0) << fen;
      EXPECT_EQ(evaluate_full(b, 0), blended * c.scale_of_side_ahead / 16) << fen;
    }
  }
}

TEST_F(EvaluateTest, HugeMaterialIsBoundedBeforeTheTempo) {
  set_material_weight(400, MATERIAL_KIND_QUEEN);
  const char* fen = "4k3/8/8/8/8/8/PPPPPPRR/QQQQQQQK w - - 0 1";
  const board b = from_fen(fen);
  EXPECT_EQ(evaluate_full(b, 0), VALUE_EVAL_LIMIT);
  // The tempo comes after the bound, so evaluate may exceed VALUE_EVAL_LIMIT by TEMPO.
  EXPECT_EQ(evaluate(b, 0), VALUE_EVAL_LIMIT + TEMPO);
  const board f = from_fen(flip_fen(fen));
  EXPECT_EQ(evaluate_full(f, 0), -VALUE_EVAL_LIMIT);
  EXPECT_EQ(evaluate(f, 0), VALUE_EVAL_LIMIT + TEMPO);
}

TEST_F(EvaluateTest, CachesFollowTheThreadCount) {
  // The thread count has to be set before the three allocation calls, as the caches must then
  // serve threads 0 to 2. TearDown returns to one thread.
  option_set_text("Threads", "3");
  eval_caches_alloc();
  material_caches_alloc();
  pawn_caches_alloc();
  const board b = from_fen(POSITIONS[2]);
  const int expected = evaluate_full(b, 0) + TEMPO;
  for (int thread = 0; thread < 3; ++thread) {
    // The first call fills this thread's cache and the second can be answered from it; both must
    // agree.
    EXPECT_EQ(evaluate(b, thread), expected) << thread;
    EXPECT_EQ(evaluate(b, thread), expected) << "cached, thread " << thread;
    // An entry's tag is the upper 32 bits of its 64-bit key, which shows that the probe returned
    // the entry for this position.
    EXPECT_EQ(material_probe(b, thread).tag, static_cast<std::uint32_t>(b.material_key >> 32));
    EXPECT_EQ(pawn_probe(b, thread).tag, static_cast<std::uint32_t>(b.pawn_key >> 32));
  }
}

// How many threads have each kind's array: the first thread index without one (MAX_THREADS when
// all have), or -1 when an array stands above a missing one.
int threads_with_caches() {
  int count = 0;
  while (count < MAX_THREADS && cache_has_array(eval_cache, count) &&
         cache_has_array(material_cache, count) && cache_has_array(pawn_cache, count))
    ++count;
  for (int t = count; t < MAX_THREADS; ++t) {
    if (cache_has_array(eval_cache, t) || cache_has_array(material_cache, t) ||
        cache_has_array(pawn_cache, t))
      return -1;
  }
  return count;
}

// In a process limited to what it has mapped plus `room` bytes, caches for sixteen threads after
// caches for `before` threads. Returns the outcome's fault, "" when there is none.
std::string caches_refused(int before, std::size_t room, int least, int most) {
  thread_caches_alloc(before);
  if (!test_support::limit_address_space_beyond_now(room)) return "no limit";
  const int had = thread_caches_alloc(MAX_THREADS);
  if (had < least || had > most) return "caches for " + std::to_string(had) + " threads";
  if (threads_with_caches() != had) return "arrays for " + std::to_string(threads_with_caches());
  board b;
  board_from_fen(b, POSITIONS[3]);
  const int expected = evaluate(b, 0);
  for (int thread = 1; thread < had; ++thread)
    if (evaluate(b, thread) != expected) return "thread " + std::to_string(thread) + " differs";
  if (thread_caches_alloc(2) != std::min(2, had) || threads_with_caches() != std::min(2, had))
    return "the count does not fall to two";
  return "";
}

void exit_with_fault(const std::string& fault) {
  std::fprintf(stderr, "%s\n", fault.c_str());
  std::_Exit(fault.empty() ? 0 : 1);
}

// Caches the system refuses leave fewer threads with caches, never thread 0 without its own; the
// arrays a thread already has are kept.
TEST_F(EvaluateTest, CachesTheSystemRefusesLeaveFewerThreadsWithCaches) {
  const std::string unusable = test_support::address_limit_unusable();
  if (!unusable.empty()) GTEST_SKIP() << unusable;
  constexpr std::size_t ARRAYS_BYTES =
      (EVAL_CACHE_ENTRIES * sizeof(eval_entry) + MATERIAL_CACHE_ENTRIES * sizeof(material_entry) +
       PAWN_CACHE_ENTRIES * sizeof(pawn_entry));
  const struct {
    int before;
    std::size_t room;
    int least, most;
  } cases[] = {
      {1, 0, 1, 1},                                // no room: thread 0's own only
      {1, 3 * ARRAYS_BYTES, 2, 4},                 // room for some
      {MAX_THREADS, 0, MAX_THREADS, MAX_THREADS},  // those in hand are kept
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(exit_with_fault(caches_refused(c.before, c.room, c.least, c.most)),
                ::testing::ExitedWithCode(0), "^\n$")
        << c.before << " before, room " << c.room;
  }
}

}  // namespace
