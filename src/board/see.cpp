#include "board/see.h"

#include "board/attack.h"
#include "board/move.h"
#include "board/square_sets.h"

namespace {

constexpr int MAX_ATTACKERS = 16;
constexpr int PROMOTION_GAIN = QUEEN_VALUE - PAWN_VALUE;

// The pieces (pawns aside) of either colour that attack the target directly.
square_set piece_attackers(const board& b, square to) {
  const attacker_kinds white = attacker_kinds_of(b, WHITE), black = attacker_kinds_of(b, BLACK);
  const attacker_kinds both = {white.knights | black.knights, white.diagonal | black.diagonal,
                               white.straight | black.straight, white.kings | black.kings};
  return attackers_of(b, to, both);
}

// Squares of one colour's attackers, by descending piece code: the cheapest is last.
struct attacker_list {
  int count = 0;
  square squares[MAX_ATTACKERS];
};

struct exchange {
  const board& b;
  square to;
  attacker_list lists[COLOURS];  // only the first count squares of each are ever read

  // Leaves the attacker squares unwritten: zeroing them was a tenth of every exchange.
  exchange(const board& board_, square target) : b(board_), to(target) {}

  void insert(square sq) {
    const piece p = b.squares[sq];
    attacker_list& list = lists[colour_of(p)];
    if (list.count == MAX_ATTACKERS) return;
    int i = list.count;
    while (i > 0 && b.squares[list.squares[i - 1]] < p) {
      list.squares[i] = list.squares[i - 1];
      --i;
    }
    list.squares[i] = sq;
    ++list.count;
  }

  void remove(colour c, square sq) {
    attacker_list& list = lists[c];
    int i = 0;
    while (i < list.count && list.squares[i] != sq) ++i;
    if (i == list.count) return;
    for (; i < list.count - 1; ++i) list.squares[i] = list.squares[i + 1];
    --list.count;
  }

  // A slider standing behind sq on the line running from sq away by `away` joins its side.
  void xray(square sq, int away) {
    square t = sq + away;
    while (b.squares[t] == EMPTY) t += away;
    if (b.squares[t] & slider_flags(away)) insert(t);
  }

  void xray_behind(square sq) {
    const int d = line_step(to - sq);
    if (d != 0) xray(sq, -d);
  }

  // c's direct attackers of the target: its pieces in the set (inserted in piece-list order,
  // which decides among equal pieces which one is taken first), then its pawns.
  void add_attackers(colour c, square_set pieces) {
    square ordered[MAX_ATTACKERS];
    int n = 0;
    for (; pieces != 0 && n < MAX_ATTACKERS; pieces &= pieces - 1) {
      const square sq = square_of_index(__builtin_ctzll(pieces));
      const int slot = b.list_index[sq];
      int i = n++;
      while (i > 0 && b.list_index[ordered[i - 1]] > slot) {
        ordered[i] = ordered[i - 1];
        --i;
      }
      ordered[i] = sq;
    }
    for (int i = 0; i < n; ++i) insert(ordered[i]);
    const square behind = to - pawn_step[c];
    if (b.squares[behind + 1] == pawn_of_colour[c]) insert(behind + 1);
    if (b.squares[behind - 1] == pawn_of_colour[c]) insert(behind - 1);
  }

  // Takes the cheapest attacker of c off its list; returns its square.
  square take(colour c) {
    attacker_list& list = lists[c];
    const square sq = list.squares[--list.count];
    xray_behind(sq);
    return sq;
  }

  // Value the capturing piece puts at risk; a pawn capturing onto the last rank promotes.
  int capturer_value(square sq, int& standing) const {
    const int v = piece_value[b.squares[sq]];
    if (v == PAWN_VALUE && square_is_promote[to]) {
      standing += PROMOTION_GAIN;
      return QUEEN_VALUE;
    }
    return v;
  }

  int step(colour c, int standing) {
    if (lists[c].count == 0) return 0;
    const square sq = take(c);
    if (standing == KING_VALUE) return KING_VALUE;
    const int v = capturer_value(sq, standing);
    const int reply = step(c ^ 1, v);
    return standing - reply > 0 ? standing - reply : 0;
  }
};

// The exchange value, or with sign_only any negative number once the value is known to be below
// zero: when the cheapest recapture already costs the mover more than it gained, nothing the mover
// takes back later can recover the loss (a reply never exceeds the recapturer's value off the
// promotion ranks).
template <bool sign_only>
int exchange_value(move m, const board& b) {
  const square from = move_from(m);
  const square to = move_to(m);
  const colour me = colour_of(b.squares[from]);  // the mover need not be the side to move
  const colour opp = me ^ 1;
  const bool promotion = move_is_promotion(m);
  int stake = piece_value[promotion ? move_promote_piece(m) : b.squares[from]];

  int gain = piece_value[b.squares[to]];
  if (promotion) gain += stake - PAWN_VALUE;
  if (move_is_en_passant(m)) gain += PAWN_VALUE;
  if constexpr (sign_only) {
    // A pawn recapture is the cheapest there is: the men are not even gathered.
    if (pawn_attacks_square(b, to, opp) && !square_is_promote[to] && stake - PAWN_VALUE > gain)
      return gain + PAWN_VALUE - stake;
  }

  exchange ex(b, to);
  ex.xray_behind(from);
  if (move_is_en_passant(m)) {
    const square captured = to ^ 16;
    ex.xray(captured, captured - to);
  }
  const square_set attackers = piece_attackers(b, to);
  ex.add_attackers(opp, attackers & b.men_bits[opp]);
  if (ex.lists[opp].count == 0) return gain;
  if constexpr (sign_only) {
    const attacker_list& replies = ex.lists[opp];
    const int cheapest = piece_value[b.squares[replies.squares[replies.count - 1]]];
    if (!square_is_promote[to] && stake - cheapest > gain) return gain + cheapest - stake;
  }
  ex.add_attackers(me, attackers & b.men_bits[me]);
  ex.remove(me, from);

  const square recapturer = ex.take(opp);
  if (stake == KING_VALUE) return gain - KING_VALUE;
  const int v = ex.capturer_value(recapturer, stake);
  const int reply = ex.step(me, v);
  return gain - (stake - reply > 0 ? stake - reply : 0);
}

}  // namespace

int static_exchange(move m, const board& b) { return exchange_value<false>(m, b); }

bool exchange_loses(move m, const board& b) { return exchange_value<true>(m, b) < 0; }

bool capture_is_winning(move m, const board& b) {
  if (move_is_en_passant(m)) return true;
  const bool promotion = move_is_promotion(m);
  const bool queen = (m & MOVE_FLAGS_MASK) == MOVE_PROMOTE_QUEEN;
  if (promotion && !queen) return false;
  const piece victim = b.squares[move_to(m)];
  if (victim != EMPTY) {
    if (queen) return true;
    if (piece_value[victim] >= piece_value[b.squares[move_from(m)]]) return true;
  }
  return !exchange_loses(m, b);
}
