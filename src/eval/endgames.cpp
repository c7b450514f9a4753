// Endgame recognisers: known draws that lower the scales, exact scores of mating endings, and the
// drawn endings of four men or fewer that end a search node at once.
#include "eval/endgames.h"

#include <cstdlib>

#include "board/attack.h"
#include "eval/caches.h"
#include "eval/pawns.h"

namespace {

constexpr square sq_of(int file, int rank) { return rank * 16 + file; }  // mailbox file/rank

constexpr int MIRROR_FILE = 0x0F;
constexpr int MIRROR_RANK = 0xF0;

constexpr bool dark_square(square sq) { return ((file_of(sq) + rank_of(sq)) & 1) == 0; }
// Bit 0 of d is the difference in file parity and bit 4 that in rank parity; the shift brings them
// together, and equal bits mean one colour. For a1 and b2, 0x44 and 0x55, d is 0x11 and the result
// is true.
constexpr bool same_colour(square a, square b) {
  const int d = a ^ b;
  return (((d >> 4) ^ d) & 1) == 0;
}

bool is_bishop(piece p) { return (p & QUEEN_FLAGS) == BISHOP_FLAG; }

// --- one-pawn recognisers, in the normalised frame ---

struct frame {
  // The pawn side's king, pieces and pawns come first, then the other side's, so KRPKR reads K, R,
  // P, k, r.
  const square* sq;  // normalised list
  // The defender is the side without the pawn, even where it holds the queen or rook.
  bool defender_to_move;
};

bool on_file(square s, int file) { return file_of(s) == file; }

// Looks at a pawn one step from queening with its king close by, and calls it a draw when the
// other king k is more than d from the queening square. With K on b7, P on a7 and k on e4, four
// away, it is a draw if the pawn side moves (d is 3) but not if the queen's side does (d is 4).
bool kpkq_draw(const frame& f) {
  const square K = f.sq[0], P = f.sq[1], k = f.sq[2], Q = f.sq[3];
  const bool dtm = f.defender_to_move;
  int d;
  square target;
  if (P == sq_of(FILE_A, RANK_7)) {
    target = sq_of(FILE_A, RANK_8);
    if (K == sq_of(FILE_B, RANK_7) || K == sq_of(FILE_B, RANK_8)) {
      d = dtm ? 4 : 3;
    } else if (K == sq_of(FILE_A, RANK_8) ||
               ((K == sq_of(FILE_C, RANK_7) || K == sq_of(FILE_C, RANK_8)) &&
                Q != sq_of(FILE_A, RANK_8))) {
      if (dtm && !on_file(Q, FILE_B)) return false;
      d = 4;
    } else {
      return false;
    }
  } else if (P == sq_of(FILE_C, RANK_7)) {
    target = sq_of(FILE_C, RANK_8);
    // True when the queen, the pawn and K stand on one line with the pawn in the middle, as with Q
    // on e7, P on c7 and K on b7: promoting would then expose K, so d grows by one.
    const bool in_line = line_step(P - Q) == K - P;
    const int pawn_side_moves = dtm ? 0 : 1;
    if (K == sq_of(FILE_C, RANK_8)) {
      d = dtm ? 5 : 4;
    } else if (K == sq_of(FILE_B, RANK_7) || K == sq_of(FILE_B, RANK_8)) {
      d = 3 + (in_line ? 1 : 0) - pawn_side_moves;
    } else if (K == sq_of(FILE_D, RANK_7) || K == sq_of(FILE_D, RANK_8)) {
      d = 4 + (in_line ? 1 : 0) - pawn_side_moves;
    } else if (K == sq_of(FILE_A, RANK_7) || K == sq_of(FILE_A, RANK_8)) {
      if (Q == target) return false;
      if (dtm && !on_file(Q, FILE_B)) return false;
      d = 3;
    } else if (K == sq_of(FILE_E, RANK_7) || K == sq_of(FILE_E, RANK_8)) {
      if (Q == target) return false;
      if (dtm && !on_file(Q, FILE_D)) return false;
      d = 4;
    } else {
      return false;
    }
  } else {
    return false;
  }
  return distance(k, target) > d;
}

// Compares how far k is from the queening square T with n, an estimate of the moves the pawn side
// needs. K on c6 and P on d6 give 2 + 2; a rook on h1 and the pawn side to move take off one each,
// so k three away, on g5, makes it a draw.
bool kpkr_draw(const frame& f) {
  const square K = f.sq[0], P = f.sq[1], k = f.sq[2], R = f.sq[3];
  const square T = sq_of(file_of(P), RANK_8);
  const int kp = distance(K, P);
  if (kp == 2 && std::abs(rank_of(K) - rank_of(P)) <= 1) {
    if (f.defender_to_move && file_of(R) != (file_of(K) + file_of(P)) / 2) return false;
  } else if (kp != 1) {
    return false;
  }
  int n = distance(K, T) + distance(P, T);
  if (K == T) ++n;
  if (K == P + pawn_step[WHITE]) {
    if (file_of(P) == FILE_A) return false;
    ++n;
  }
  if (file_of(R) != file_of(P) && rank_of(R) != RANK_8) --n;
  if (!f.defender_to_move) --n;
  return distance(k, T) > n;
}

// The bishop stands on, or reaches along a diagonal before meeting the defending king, a square
// in front of the pawn.
bool bishop_stops_pawn(square P, square k, square B) {
  for (square s = P + pawn_step[WHITE]; rank_of(s) <= RANK_8; s += pawn_step[WHITE]) {
    if (B == s) return true;
    const int step = line_step(s - B);
    if (step != 15 && step != -15 && step != 17 && step != -17) continue;
    square walk = B + step;
    while (walk != s && walk != k) walk += step;
    if (walk == s) return true;
  }
  return false;
}

bool kpkb_draw(const frame& f) { return bishop_stops_pawn(f.sq[1], f.sq[2], f.sq[3]); }

bool knight_reaches(square N, square s) {
  if (N == s) return true;
  for (const int* step = KNIGHT_STEPS; *step != 0; ++step)
    if (N + *step == s) return true;
  return false;
}

bool kpkn_draw(const frame& f) {
  const square P = f.sq[1], N = f.sq[3];
  // For an a-pawn, holding only the corner square does not count: with the pawn on a7 the loop has
  // no square to try and the answer is false.
  const int last_rank = file_of(P) == FILE_A ? RANK_7 : RANK_8;
  for (square s = P + pawn_step[WHITE]; rank_of(s) <= last_rank; s += pawn_step[WHITE])
    if (knight_reaches(N, s)) return true;
  return false;
}

bool knpk_draw(const frame& f) {
  return f.sq[2] == sq_of(FILE_A, RANK_7) && distance(f.sq[3], sq_of(FILE_A, RANK_8)) <= 1;
}

bool krpkr_draw(const frame& f) {
  const square K = f.sq[0], R = f.sq[1], P = f.sq[2], k = f.sq[3], r = f.sq[4];
  const square T = sq_of(file_of(P), RANK_8);
  if (k == T) return file_of(r) > file_of(P);
  if (file_of(k) == file_of(P) && rank_of(k) > rank_of(P)) return true;
  // What is left is the rook shut in ahead of its own pawn on the seventh, with k on g7 or h7 and
  // the other rook on the pawn's file. K must also be far enough off: more than 2 from the pawn if
  // r is on rank 4 or above, otherwise more than 1.
  if (R != T || rank_of(P) != RANK_7) return false;
  if (k != sq_of(FILE_G, RANK_7) && k != sq_of(FILE_H, RANK_7)) return false;
  if (file_of(r) != file_of(P)) return false;
  return distance(K, P) > (rank_of(r) >= RANK_4 ? 2 : 1);
}

bool kbpkb_draw(const frame& f) {
  const square B = f.sq[1], P = f.sq[2], k = f.sq[3], b = f.sq[4];
  // Mirroring the files changes the colour of both bishops alike, so the comparison still holds in
  // the normalised frame.
  if (same_colour(B, b)) return false;
  return bishop_stops_pawn(P, k, b);
}

using recogniser = bool (*)(const frame&);

struct recogniser_row {
  int ending;
  colour pawn_side;
  recogniser rule;
};

// Each rule serves both colours: the second ending of a pair is the first with the sides swapped,
// and pawn_side tells ending_list whose men to put first. An ending may appear only once, since
// ending_scale stops at its first match.
constexpr recogniser_row RECOGNISERS[] = {
    {ENDING_KPKQ, WHITE, kpkq_draw},   {ENDING_KQKP, BLACK, kpkq_draw},
    {ENDING_KPKR, WHITE, kpkr_draw},   {ENDING_KRKP, BLACK, kpkr_draw},
    {ENDING_KPKB, WHITE, kpkb_draw},   {ENDING_KBKP, BLACK, kpkb_draw},
    {ENDING_KPKN, WHITE, kpkn_draw},   {ENDING_KNKP, BLACK, kpkn_draw},
    {ENDING_KNPK, WHITE, knpk_draw},   {ENDING_KKNP, BLACK, knpk_draw},
    {ENDING_KRPKR, WHITE, krpkr_draw}, {ENDING_KRKRP, BLACK, krpkr_draw},
    {ENDING_KBPKB, WHITE, kbpkb_draw}, {ENDING_KBKBP, BLACK, kbpkb_draw},
};

// --- scale rules 1-3 on the real board, for side s ---

int most_advanced_on_file(const board& b, colour s, int file) {
  int best = RANK_1;
  for (const int* p = b.pawn_list[s]; *p != 0; ++p)
    if (file_of(*p) == file && relative_rank_index(*p, s) > best) best = relative_rank_index(*p, s);
  return best;
}

void side_scale_rules(const board& b, const material_entry& mat, const pawn_entry& pawns, colour s,
                      int scale[COLOURS]) {
  const square first = b.pawn_list[s][0];
  if (first == NO_SQUARE) return;
  const colour o = 1 - s;
  const square their_king = b.piece_list[o][0];
  const int file = file_of(first);
  const square queening = sq_of(file, RANK_8 ^ rank_flip[s]);
  const std::uint8_t flags = mat.side_flags[s];
  const bool one_file = (pawns.pawn_flags[s] & PAWNS_ON_ONE_FILE) != 0;

  // A rook pawn cannot win when the defending king holds the corner and no bishop covers it;
  // further pawns on the same file do not help.
  if ((flags & SIDE_PAWNS_BISHOPS) && one_file && (file == FILE_A || file == FILE_H) &&
      distance(their_king, queening) <= 1 && !has_bishop_on_colour(b, queening, s))
    scale[s] = 0;
  if ((flags & SIDE_PAWNS_ONE_BISHOP) && one_file && file_of(their_king) == file &&
      relative_rank_index(their_king, s) > most_advanced_on_file(b, s, file) &&
      !has_bishop_on_colour(b, their_king, s))
    scale[s] = 0;
  if ((flags & SIDE_KNIGHT_PAWN) && file_of(their_king) == file &&
      relative_rank_index(their_king, s) > relative_rank_index(first, s) &&
      relative_rank_index(first, s) >= RANK_2 && relative_rank_index(first, s) <= RANK_6)
    scale[s] = 1;
}

void add_squares(ending_list_record& list, int& n, const int* squares) {
  // Stops one short of the list size so that ending_list can still store the closing NO_SQUARE.
  for (; *squares != 0 && n < ENDING_LIST_SIZE - 1; ++squares) list.sq[n++] = *squares;
}

// --- drawn endings the search stops at, before any evaluation ---

constexpr int RECOGNISER_MEN = 5;  // fewer men than this

struct coords {
  int file;
  int rank;
};

// Mailbox files and ranks start at 4, coords at 0: a1 becomes {0, 0} and h8 {7, 7}.
coords coords_of(square sq) { return {file_of(sq) - 4, rank_of(sq) - 4}; }

int king_steps(coords a, coords b) {
  const int df = a.file > b.file ? a.file - b.file : b.file - a.file;
  const int dr = a.rank > b.rank ? a.rank - b.rank : b.rank - a.rank;
  return df > dr ? df : dr;
}

bool dark_coords(coords c) { return ((c.file + c.rank) & 1) == 0; }

// King and pawn against king; pawn on files a-d, moving up; ranks 1..8 from the attacker's side.
bool pawn_rule_draw(coords p, coords k, coords d, bool defender_to_move) {
  const int rank = p.rank + 1;
  const bool attacker_to_move = !defender_to_move;
  const bool k_behind_diagonal =
      k.rank == p.rank - 1 && (k.file == p.file - 1 || k.file == p.file + 1);
  const bool k_beside = k.rank == p.rank && (k.file == p.file - 1 || k.file == p.file + 1);
  const bool k_in_front = k.rank == p.rank + 1 && k.file >= p.file - 1 && k.file <= p.file + 1;
  if (d.file == p.file && d.rank == p.rank + 1) {
    if (rank >= 2 && rank <= 6) return true;
    // On the seventh, the side to move decides: with P on e7, K on d6 and d on e8, the attacker to
    // move can only give up the pawn or stalemate, while the defender to move must step aside.
    if (rank == 7) return defender_to_move ? !k_behind_diagonal : k_behind_diagonal;
  } else if (d.file == p.file && d.rank == p.rank + 2) {
    // Only a pawn on the sixth with its king beside it and the attacker to move gets past this
    // test: P on e6, K on d6 and d on e8, where e7 wins.
    if ((rank >= 2 && rank <= 5) || defender_to_move || !k_beside) return true;
  } else if ((k_beside || (k_in_front && rank >= 2 && rank <= 4)) && d.file == k.file &&
             d.rank == k.rank + 2) {
    if (attacker_to_move) return true;
  }
  if (p.file != 0) return false;
  if (king_steps(d, {0, 7}) <= 1) return true;
  // A pawn on its second rank is treated as on the third, as it may advance two squares: with P on
  // a2 and K on the a-file, d on c4 draws but d on c3 does not.
  const int p_rank = rank == 2 ? 3 : rank;
  return k.file == 0 && d.file == 2 && d.rank + 1 > p_rank;
}

// Transforms putting the strong side's pawn on files a-d moving up the board.
coords normalise(coords c, bool flip_ranks, bool flip_files) {
  if (flip_ranks) c.rank = 7 - c.rank;
  if (flip_files) c.file = 7 - c.file;
  return c;
}

// The strong side's pawn, its man in the given piece-list slot and the defending king, seen
// with the pawn on files a-d moving up the board.
struct pawn_ending {
  coords pawn, man, defender;
};

pawn_ending normalised_pawn_ending(const board& b, colour strong, int slot) {
  const bool flip_ranks = strong == BLACK;
  const coords pawn0 = normalise(coords_of(b.pawn_list[strong][0]), flip_ranks, false);
  const bool flip_files = pawn0.file > 3;
  return {normalise(pawn0, false, flip_files),
          normalise(coords_of(b.piece_list[strong][slot]), flip_ranks, flip_files),
          normalise(coords_of(b.piece_list[strong ^ 1][0]), flip_ranks, flip_files)};
}

constexpr int KING_SLOT = 0;
constexpr int FIRST_PIECE_SLOT = 1;

bool king_pawn_draw(const board& b, colour strong) {
  const pawn_ending e = normalised_pawn_ending(b, strong, KING_SLOT);
  return pawn_rule_draw(e.pawn, e.man, e.defender, b.side_to_move != strong);
}

// A rook pawn whose queening square the bishop does not cover, the defender in the corner.
bool bishop_pawn_draw(const board& b, colour strong) {
  const pawn_ending e = normalised_pawn_ending(b, strong, FIRST_PIECE_SLOT);
  // The corner {0, 7} is light in this frame, so a bishop on a dark square cannot cover it. A file
  // flip changes the colour of corner and bishop together, so the test also serves h-pawns.
  return e.pawn.file == 0 && king_steps(e.defender, {0, 7}) <= 1 && dark_coords(e.man);
}

bool same_colour_bishops(const board& b) {
  // Slot 0 is the king, so slot 1 is each side's only other piece. Bishops on opposite colours are
  // not claimed, since mate positions exist with them.
  return same_colour(b.piece_list[WHITE][1], b.piece_list[BLACK][1]);
}

constexpr int MATE_SCORE_BASE = 15080;
constexpr int KBNK_SCORE_BASE = 15050;
constexpr int WON_PIECE_BASE = 80;
constexpr int DISTANCE_WEIGHT = 10;
constexpr int KBNK_DISTANCE_WEIGHT = 5;

}  // namespace

bool has_bishop_on_colour(const board& b, square sq, colour c) {
  for (const int* p = b.piece_list[c] + 1; *p != 0; ++p)
    if (is_bishop(b.squares[*p]) && same_colour(*p, sq)) return true;
  return false;
}

ending_list_record ending_list(const board& b, colour pawn_side) {
  ending_list_record list{};
  int n = 0;
  const colour other = 1 - pawn_side;
  add_squares(list, n, b.piece_list[pawn_side]);
  add_squares(list, n, b.pawn_list[pawn_side]);
  add_squares(list, n, b.piece_list[other]);
  add_squares(list, n, b.pawn_list[other]);
  list.sq[n] = NO_SQUARE;
  // One XOR does both mirrors: files and ranks run from 4 to 11, and 15 minus such a value is its
  // mirror image. A black first pawn on g7, 0xAA, becomes b2, 0x55.
  int mirror = 0;
  const square first = b.pawn_list[pawn_side][0];
  if (first != NO_SQUARE && file_of(first) >= FILE_E) mirror |= MIRROR_FILE;
  if (pawn_side == BLACK) mirror |= MIRROR_RANK;
  // Stops at n: mirroring the closing NO_SQUARE would turn it into something that looks like a
  // square.
  for (int i = 0; i < n; ++i) list.sq[i] ^= mirror;
  return list;
}

void ending_scale(const board& b, const material_entry& mat, const pawn_entry& pawns,
                  int scale[COLOURS]) {
  side_scale_rules(b, mat, pawns, WHITE, scale);
  side_scale_rules(b, mat, pawns, BLACK, scale);
  for (const recogniser_row& row : RECOGNISERS) {
    if (row.ending != mat.ending) continue;
    const ending_list_record list = ending_list(b, row.pawn_side);
    const frame f{list.sq, b.side_to_move != row.pawn_side};
    if (row.rule(f)) {
      scale[WHITE] = 1;
      scale[BLACK] = 1;
    }
    return;
  }
}

bool ending_score(const board& b, const material_entry& mat, int& opening, int& endgame) {
  const int id = mat.ending;
  colour strong;
  switch (id) {
    case ENDING_KRK:
    case ENDING_KQK:
    case ENDING_KQKR:
    case ENDING_KRKB:
    case ENDING_KRKN:
    case ENDING_KBNK:
    case ENDING_KBBK:
    case ENDING_KNNK:
      strong = WHITE;
      break;
    case ENDING_KKR:
    case ENDING_KKQ:
    case ENDING_KRKQ:
    case ENDING_KBKR:
    case ENDING_KNKR:
    case ENDING_KKBN:
    case ENDING_KKBB:
    case ENDING_KKNN:
      strong = BLACK;
      break;
    default:
      return false;
  }
  const square strong_king = b.piece_list[strong][0];
  const square weak_king = b.piece_list[1 - strong][0];
  const int w = index64_of[weak_king];
  const int dist = distance(strong_king, weak_king);
  int v = 0;
  switch (id) {
    case ENDING_KRK:
    case ENDING_KQK:
    case ENDING_KKR:
    case ENDING_KKQ:
      // Nearer kings score higher: 15080 - 20 at distance 2 against 15080 - 50 at distance 5,
      // which draws the strong king in.
      v = edge_table_a[w] - DISTANCE_WEIGHT * dist + MATE_SCORE_BASE;
      break;
    case ENDING_KQKR:
    case ENDING_KRKB:
    case ENDING_KRKN:
    case ENDING_KRKQ:
    case ENDING_KBKR:
    case ENDING_KNKR:
      v = edge_table_a[w] - DISTANCE_WEIGHT * dist + WON_PIECE_BASE;
      break;
    case ENDING_KBNK:
    case ENDING_KKBN: {
      const square bishop = b.piece_list[strong][1];
      // The table is read directly for a dark bishop; for a light one w ^ 7 mirrors the weak
      // king's square, so 0 becomes 7 and one table serves both.
      const int corner = dark_square(bishop) ? w : (w ^ 7);
      v = corner_table[corner] - KBNK_DISTANCE_WEIGHT * dist + KBNK_SCORE_BASE;
      break;
    }
    case ENDING_KBBK:
    case ENDING_KKBB:
      // Two bishops on one colour cannot mate, so v stays 0 and the caller gets false.
      if (!same_colour(b.piece_list[strong][1], b.piece_list[strong][2]))
        v = edge_table_b[w] - DISTANCE_WEIGHT * dist + MATE_SCORE_BASE;
      break;
    default:  // KNNK, KKNN
      v = edge_table_b[w] - DISTANCE_WEIGHT * dist + WON_PIECE_BASE;
      break;
  }
  if (strong == BLACK) v = -v;
  opening += v;
  endgame += v;
  return v != 0;
}

bool recognised_draw(const board& b, int thread) {
  // Cheap test first: with five men or more the material cache is not probed.
  if (b.man_count >= RECOGNISER_MEN) return false;
  const material_entry e = material_probe(b, thread);
  if ((e.draw_flags & DRAW_RECOGNISE) == 0) return false;
  switch (e.ending) {
    case ENDING_KK:
    case ENDING_KBK:
    case ENDING_KKB:
    case ENDING_KNK:
    case ENDING_KKN:
    case ENDING_KNKN:
      return true;
    case ENDING_KPK:
      return king_pawn_draw(b, WHITE);
    case ENDING_KKP:
      return king_pawn_draw(b, BLACK);
    case ENDING_KBKB:
      return same_colour_bishops(b);
    case ENDING_KBPK:
      return bishop_pawn_draw(b, WHITE);
    case ENDING_KKBP:
      return bishop_pawn_draw(b, BLACK);
    default:
      return false;
  }
}
