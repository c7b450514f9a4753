// Pawn structure: doubled, isolated, backward, weak, connected, candidate and passed pawns.
#include "eval/pawns.h"

#include "eval/weights.h"

namespace {

// Relative rank indexes.

// By file a..h.
constexpr int DOUBLED_OPENING[8] = {8, 10, 12, 14, 14, 12, 10, 8};
constexpr int DOUBLED_ENDGAME[8] = {13, 15, 15, 15, 15, 15, 15, 13};
constexpr int ISOLATED_OPENING[8] = {8, 10, 12, 14, 14, 12, 10, 8};
constexpr int ISOLATED_ENDGAME[8] = {10, 10, 11, 11, 11, 11, 10, 10};
constexpr int BACKWARD_OPENING[8] = {6, 8, 10, 12, 12, 10, 8, 6};
constexpr int BACKWARD_ENDGAME[8] = {10, 10, 10, 10, 10, 10, 10, 10};
constexpr int WEAK_OPENING[8] = {4, 2, 0, 0, 0, 0, 2, 4};
constexpr int WEAK_ENDGAME[8] = {6, 4, 4, 4, 4, 4, 4, 6};
constexpr int CONNECTED_FILE[8] = {1, 2, 3, 3, 3, 3, 2, 1};
// By relative rank 1..8.
constexpr int CONNECTED_RANK[8] = {0, 0, 2, 4, 8, 12, 12, 0};

// A doubled pawn with a gap to the one behind pays this share (1/256 units, negative).
constexpr int DOUBLED_GAP_OPENING = -170;
constexpr int DOUBLED_GAP_ENDGAME = -192;
// Connected bonus: conn × 4 / 10, not scaled by the pawn weight.
constexpr int CONNECTED_NUM = 4;
constexpr int CONNECTED_DEN = 10;
constexpr int ROUND_HALF = 128;

// r may run past the board, as with r - 2 or r + 2: eq is zero outside indexes 4 to 11, so the
// answer is false.
inline bool has(int set, int r) { return (set & pawn_bit_tables.eq[r]) != 0; }
inline int count_at(int set, int r) { return has(set, r) ? 1 : 0; }

// Own pawns behind-beside (f ± 1, r − 1) against enemy pawns in front-beside (f ± 1, r + 1).
struct guard_count {
  int own;
  int enemy;
};

// Both counts are from c's side: rev turns the enemy's ranks round, so an enemy pawn that attacks
// rank r stands at r + 1. For the a- and h-files this reads slots 3 and 12, which must hold no
// pawns.
inline guard_count guards(const board& b, colour c, int f, int r) {
  const pawn_bit_table_set& t = pawn_bit_tables;
  const colour o = c ^ 1;
  const int own = count_at(b.pawn_ranks[c][f - 1], r - 1) + count_at(b.pawn_ranks[c][f + 1], r - 1);
  const int enemy = count_at(t.rev[b.pawn_ranks[o][f - 1]], r + 1) +
                    count_at(t.rev[b.pawn_ranks[o][f + 1]], r + 1);
  return {own, enemy};
}

// The three own and three enemy files around a pawn, all in the pawn's orientation.
struct pawn_files {
  int own_l, own_f, own_r, adj;
  int opp_l, opp_f, opp_r, all_f;
};

pawn_files files_around(const board& b, colour c, int f) {
  const pawn_bit_table_set& t = pawn_bit_tables;
  const colour o = c ^ 1;
  pawn_files p;
  p.own_l = b.pawn_ranks[c][f - 1];
  p.own_f = b.pawn_ranks[c][f];
  p.own_r = b.pawn_ranks[c][f + 1];
  p.adj = p.own_l | p.own_r;
  p.opp_l = t.rev[b.pawn_ranks[o][f - 1]];
  p.opp_f = t.rev[b.pawn_ranks[o][f]];
  p.opp_r = t.rev[b.pawn_ranks[o][f + 1]];
  p.all_f = p.own_f | p.opp_f;
  return p;
}

// linked keeps the raw finding, while duo and support may be cleared later by the confirming
// checks. The connected bonus uses the confirmed flags, the bonus for linked passers the raw one.
struct pawn_class {
  bool duo, support, linked, open, passed, candidate, doubled;
  bool isolated, backward, weak;
};

// A duo keeps its bonus when both squares are held and nothing stands directly behind either.
bool duo_confirmed(const board& b, colour c, int f, int r, const pawn_files& p) {
  return pawn_square_safe(b, c, f, r) && pawn_square_safe(b, c, f + 1, r) && !has(p.own_f, r - 1) &&
         !has(p.own_r, r - 1);
}

// A supported pawn keeps its support when it outnumbers the attackers and can still advance.
bool support_confirmed(const board& b, colour c, int f, int r, const pawn_files& p,
                       const pawn_class& k) {
  const guard_count g = guards(b, c, f, r);
  // Guards must outnumber attackers here, whereas pawn_square_safe accepts a tie.
  if (k.doubled || has(p.own_f, r + 1) || g.own <= g.enemy) return false;
  const bool central = f == FILE_D || f == FILE_E;
  const bool open_candidate = k.open && !k.passed && r < RANK_7;
  // A central pawn this far up keeps its support without a look at whether its supporter can move
  // up.
  if (central && r >= RANK_5 && !open_candidate) return true;
  bool support = true;
  if (f > FILE_A && has(p.own_l, r - 1) &&
      (has(p.own_l | p.opp_l, r) || !pawn_square_safe(b, c, f - 1, r)))
    support = false;
  // With the left supporter stuck, one on the right restores the support if the square beside the
  // pawn is free and guarded.
  if (!support && f < FILE_H && has(p.own_r, r - 1) && !has(p.own_r | p.opp_r, r))
    support = pawn_square_safe(b, c, f + 1, r);
  return support;
}

// A neighbour file lets a weak pawn be defended from behind (nf is f − 1 or f + 1).
bool neighbour_rescues(const board& b, colour c, int nf, int r, int adj, int both) {
  // A pawn on d3 can step to d4 and then defend e5, provided d4 is free and holds against enemy
  // pawns.
  if (has(adj, r - 2)) return !has(both, r - 1) && pawn_square_safe(b, c, nf, r - 1);
  // The same by a double step, d2 to d4 in defence of e5, so both squares on the way are tested.
  return r == RANK_5 && has(adj, RANK_2) && !has(both, RANK_3) && !has(both, RANK_4) &&
         pawn_square_safe(b, c, nf, RANK_4) && pawn_square_safe(b, c, nf, RANK_3);
}

// Pawn with neighbours but neither duo nor support: weak, possibly backward.
void classify_unlinked(const board& b, colour c, int f, int r, const pawn_files& p, pawn_class& k) {
  const pawn_bit_table_set& t = pawn_bit_tables;
  // Weak until one of the ways out below applies: stepping up beside a neighbour, or being
  // defended by one from behind.
  k.weak = true;
  if (has(p.adj, r + 1)) {
    const int own_beside = count_at(p.own_l, r) + count_at(p.own_r, r);
    const int enemy_ahead = count_at(p.opp_l, r + 2) + count_at(p.opp_r, r + 2);
    // This is the test of pawn_square_safe for the square in front. With pawns on e3 and d4, e4
    // must be free; an enemy pawn on f5 makes it 0 guards to 1 attacker, and e3 stays weak.
    if (!has(p.all_f, r + 1) && own_beside >= enemy_ahead) {
      k.weak = false;
      return;
    }
  } else if (r == RANK_2 && has(p.adj, RANK_4) && !has(p.all_f, RANK_3) && !has(p.all_f, RANK_4) &&
             pawn_square_safe(b, c, f, RANK_3) && pawn_square_safe(b, c, f, RANK_4)) {
    k.weak = false;
    return;
  }
  // Every neighbour is already ahead, so none can ever come up to defend this pawn.
  if ((p.adj & t.le[r]) == 0) {
    k.backward = true;
    return;
  }
  // Two ranks behind a pawn on the second or third rank there is no pawn to bring up.
  if (r < RANK_4) return;
  if (f > FILE_A && neighbour_rescues(b, c, f - 1, r, p.adj, p.own_l | p.opp_l)) k.weak = false;
  if (k.weak && f < FILE_H && neighbour_rescues(b, c, f + 1, r, p.adj, p.own_r | p.opp_r))
    k.weak = false;
}

pawn_class classify(const board& b, colour c, int f, int r, const pawn_files& p) {
  const pawn_bit_table_set& t = pawn_bit_tables;
  pawn_class k{};
  k.duo = has(p.own_r, r);
  k.support = has(p.adj, r - 1);
  k.linked = k.duo || k.support;
  // Pawns of both colours count, so the rear pawn of a doubled pair is never open, passed or a
  // candidate.
  k.open = (p.all_f & t.gt[r]) == 0;
  if (k.open) {
    k.passed = ((p.opp_l | p.opp_r) & t.gt[r]) == 0;
    if (!k.passed) {
      // Helpers level with or behind the pawn are set against enemy pawns still ahead on the
      // neighbour files: pawns on e4 and d3 against one on f6 give 1 to 1, enough if e4 itself
      // holds.
      const int own = t.count[p.own_l & t.le[r]] + t.count[p.own_r & t.le[r]];
      const int enemy = t.count[p.opp_l & t.gt[r]] + t.count[p.opp_r & t.gt[r]];
      k.candidate = own >= enemy && pawn_square_safe(b, c, f, r);
    }
  }
  // Only the pawn in front is marked, so a pair pays the penalty once.
  k.doubled = (p.own_f & t.lt[r]) != 0;

  if (p.adj == 0) {
    k.isolated = true;
  } else if (k.linked) {
    if (k.duo) {
      k.duo = duo_confirmed(b, c, f, r, p);
      // support stays unconfirmed on this return, which is harmless because score_pawn adds one
      // connected bonus for either flag.
      if (k.duo) return k;
    }
    // support_confirmed reads doubled, open and passed, so those must be set before this call.
    if (k.support) k.support = support_confirmed(b, c, f, r, p, k);
  } else {
    classify_unlinked(b, c, f, r, p, k);
  }
  return k;
}

// conn is kept apart because it escapes the pawn weight; files collects one bit for each file that
// holds a pawn.
struct side_sums {
  int op, eg, conn, files;
};

void score_pawn(const board& b, colour c, square sq, side_sums& s, pawn_entry& e) {
  const pawn_bit_table_set& t = pawn_bit_tables;
  const int f = file_of(sq);
  const int r = rank_of(sq) ^ rank_flip[c];
  const int file = f - FILE_A;
  const int factor = PASSER_RANK_FACTOR[r - RANK_INDEX_FIRST];
  const pawn_files p = files_around(b, c, f);

  s.files |= t.eq[f];
  if (r == RANK_7) e.pawn_flags[c] |= PAWN_ON_SEVENTH;
  const pawn_class k = classify(b, c, f, r, p);
  if (k.passed) e.passed_files[c] |= static_cast<std::uint8_t>(t.eq[f]);

  if (k.doubled) {
    if (has(p.own_f, r - 1)) {
      s.op -= DOUBLED_OPENING[file];
      s.eg -= DOUBLED_ENDGAME[file];
    } else {
      // On the d-file this is 14 * -170 / 256 = -9, against -14 when the other pawn is directly
      // behind.
      s.op += DOUBLED_OPENING[file] * DOUBLED_GAP_OPENING / WEIGHT_UNIT;
      s.eg += DOUBLED_ENDGAME[file] * DOUBLED_GAP_ENDGAME / WEIGHT_UNIT;
    }
  }
  if (k.isolated) {
    s.op -= ISOLATED_OPENING[file];
    s.eg -= ISOLATED_ENDGAME[file];
    if (k.open) {
      s.op -= ISOLATED_OPENING[file] / 2;
      s.eg -= ISOLATED_ENDGAME[file] / 2;
    }
  }
  // A backward pawn is also flagged weak, so the else keeps it from paying both penalties.
  if (k.backward) {
    s.op -= BACKWARD_OPENING[file];
    s.eg -= BACKWARD_ENDGAME[file];
    if (k.open) s.op -= BACKWARD_OPENING[file] / 2;
    if (r == RANK_2) s.eg -= BACKWARD_ENDGAME[file] / 2;
  } else if (k.weak && !k.passed) {
    s.op -= WEAK_OPENING[file];
    s.eg -= WEAK_ENDGAME[file];
    if (k.open) s.op -= WEAK_OPENING[file] / 2;
  }
  // On the fifth rank and d-file this adds 8 * 3 = 24, which alone becomes 24 * 4 / 10 = 9 in the
  // entry.
  if (k.duo || k.support) s.conn += CONNECTED_RANK[r - RANK_INDEX_FIRST] * CONNECTED_FILE[file];
  if (k.candidate) {
    // On the fifth rank (factor 77) the opening gets 15 + 5 = 20 and the endgame 30 + 10 = 40.
    s.op += (factor * 50 + ROUND_HALF) / WEIGHT_UNIT + 5;
    s.eg += (factor * 100 + ROUND_HALF) / WEIGHT_UNIT + 10;
  }
  if (k.passed && k.linked) {
    const int bonus = (factor * 20 + ROUND_HALF) / WEIGHT_UNIT + 2;
    s.op += bonus;
    s.eg += bonus;
  }
}

// All pawns on one file, none of the enemy's beside and in front of the rearmost.
bool pawns_on_one_file(const board& b, colour c, int files) {
  const pawn_bit_table_set& t = pawn_bit_tables;
  // A side without pawns has count 0 and fails here too, so the lookups below work on a file that
  // holds a pawn.
  if (t.count[files] != 1) return false;
  const colour o = c ^ 1;
  // File bits use the same offset as rank bits, so the rank table also yields the file slot.
  const int f = t.first[files];  // file slot 4..11
  const int front = t.gt[t.first[b.pawn_ranks[c][f]]];
  return (front & (t.rev[b.pawn_ranks[o][f - 1]] | t.rev[b.pawn_ranks[o][f + 1]])) == 0;
}

}  // namespace

bool pawn_square_safe(const board& b, colour c, int f, int r) {
  // A tie passes, including a square that no pawn guards or attacks.
  const guard_count g = guards(b, c, f, r);
  return g.own >= g.enemy;
}

// The entry is cached under the pawn key, so nothing but the pawns and their weight may influence
// it; a term that depends on kings or pieces would go stale.
pawn_entry pawn_compute(const board& b) {
  // Zeroing also marks both shelter slots as holding nothing yet.
  pawn_entry e{};
  side_sums sums[COLOURS] = {};
  for (colour c = WHITE; c <= BLACK; ++c)
    for (const int* sq = b.pawn_list[c]; *sq != NO_SQUARE; ++sq) score_pawn(b, c, *sq, sums[c], e);

  const int op = (sums[WHITE].op - sums[BLACK].op) * evaluation.weights.pawn / WEIGHT_UNIT;
  const int conn = (sums[WHITE].conn - sums[BLACK].conn) * CONNECTED_NUM / CONNECTED_DEN;
  e.opening = static_cast<std::int16_t>(op + conn);
  e.endgame = static_cast<std::int16_t>((sums[WHITE].eg - sums[BLACK].eg) *
                                        evaluation.weights.pawn / WEIGHT_UNIT);
  // This needs the complete file sets, so it follows the loop over all pawns.
  for (colour c = WHITE; c <= BLACK; ++c)
    if (pawns_on_one_file(b, c, sums[c].files)) e.pawn_flags[c] |= PAWNS_ON_ONE_FILE;
  return e;
}
