/*
 * Plays and takes back moves on the board in place, keeping lists, bitboards, counts, sums and
 * keys in step with the squares. make_move saves the scalar block and pushes the old key, then
 * updates rights, en-passant square and clocks, and last moves the men through the primitives.
 * unmake_move runs those primitives with update off and then copies the saved block back, so undo
 * records must be used in last-in, first-out order. special_move_key predicts the key of the rarer
 * moves, and position_repeats searches the pushed keys.
 */
#include "board/makemove.h"

#include <cassert>
#include <cstring>

#include "board/consistency.h"
#include "board/keys.h"
#include "board/move.h"
#include "board/psq.h"

namespace {

// A white pawn on rank 2 has rank0 = 1 and a black one on rank 7 has 7 - 6 = 1, so both give 1 <<
// 1 = 2.
int relative_rank_bit(square sq, colour c) {
  const int rank0 = rank_of(sq) - 4;
  return 1 << (c == WHITE ? rank0 : 7 - rank0);
}

int* list_of(board& b, piece p, colour c, int*& count) {
  if (piece_is_pawn(p)) {
    count = &b.pawn_count[c];
    return b.pawn_list[c];
  }
  count = &b.piece_count[c];
  return b.piece_list[c];
}

void add_psq(board& b, piece p, square sq, int sign) {
  const int pi = piece_index[p];
  const int i = index64_of[sq];
  b.opening_sum += sign * piece_square_table[pi][i][STAGE_OPENING];
  b.endgame_sum += sign * piece_square_table[pi][i][STAGE_ENDGAME];
}

void toggle_pawn_bits(board& b, square sq, colour c) {
  b.pawn_ranks[c][file_of(sq)] ^= relative_rank_bit(sq, c);
  b.pawn_bits[c] ^= 1ULL << index64_of[sq];
}

// Keeps the key history inside its slots by dropping the oldest keys.
void push_key(board& b) {
  // A full history of 2048 keys moves slots 1024..2047 down to 0..1023, and the new key then goes
  // to slot 1024.
  if (b.key_count >= KEY_HISTORY_SIZE) {
    std::memmove(b.key_history, b.key_history + (b.key_count - KEY_HISTORY_KEEP),
                 KEY_HISTORY_KEEP * sizeof(hash_key));
    b.key_count = KEY_HISTORY_KEEP;
  }
  assert(b.key_count < KEY_HISTORY_SIZE);
  b.key_history[b.key_count++] = b.key;
}

// Scans from the tail past men with a smaller code than p, which keeps the list in descending
// order. Slot 0 is not tested, so the king stays in front.
int promotion_slot(const board& b, colour c, piece p) {
  const int* list = b.piece_list[c];
  for (int i = b.piece_count[c] - 1; i >= 1; --i) {
    if (b.squares[list[i]] >= p) return i + 1;
  }
  return 1;
}

}  // namespace

namespace {

// The primitives below are the body of make and unmake: inlined there, with the key and sum
// updates compiled in only where they are wanted (unmake restores those from the undo record).

template <bool update>
[[gnu::always_inline]] inline void put_man(board& b, square sq, piece p, int slot) {
  const colour c = colour_of(p);
  int* count;
  int* list = list_of(b, p, c, count);
  // Entries move up from the tail so that none is overwritten before it is copied. Passing the
  // slot a man was removed from restores the old list order exactly.
  for (int i = *count; i > slot; --i) {
    list[i] = list[i - 1];
    b.list_index[list[i]] = i;
  }
  list[slot] = sq;
  b.list_index[sq] = slot;
  list[++*count] = 0;
  b.squares[sq] = p;
  b.men_bits[c] ^= 1ULL << index64_of[sq];
  if (piece_is_pawn(p)) toggle_pawn_bits(b, sq, c);
  ++b.man_count;
  const int pi = piece_index[p];
  ++b.kind_count[pi];
  b.kind_bits[pi] ^= 1ULL << index64_of[sq];
  if constexpr (update) {
    add_psq(b, p, sq, 1);
    const hash_key k = piece_square_key(p, sq);
    b.key ^= k;
    if (piece_is_pawn(p)) b.pawn_key ^= k;
    // The count is already raised here, hence the - 1; remove_man lowers the count first and so
    // toggles the same entry. A third knight switches entry 2 on, and losing one of three switches
    // it off.
    b.material_key ^= material_key_entry(pi, b.kind_count[pi] - 1);
  }
}

template <bool update>
[[gnu::always_inline]] inline void remove_man(board& b, square sq, piece p) {
  const colour c = colour_of(p);
  int* count;
  int* list = list_of(b, p, c, count);
  const int slot = b.list_index[sq];
  // The later entries close the gap in order: removing slot 2 of 5 moves slots 3 and 4 to 2 and 3,
  // and slot 4 becomes the terminating 0.
  for (int i = slot; i < *count - 1; ++i) {
    list[i] = list[i + 1];
    b.list_index[list[i]] = i;
  }
  list[--*count] = 0;
  b.list_index[sq] = -1;
  b.squares[sq] = EMPTY;
  b.men_bits[c] ^= 1ULL << index64_of[sq];
  if (piece_is_pawn(p)) toggle_pawn_bits(b, sq, c);
  --b.man_count;
  const int pi = piece_index[p];
  --b.kind_count[pi];
  b.kind_bits[pi] ^= 1ULL << index64_of[sq];
  if constexpr (update) {
    add_psq(b, p, sq, -1);
    const hash_key k = piece_square_key(p, sq);
    b.key ^= k;
    if (piece_is_pawn(p)) b.pawn_key ^= k;
    b.material_key ^= material_key_entry(pi, b.kind_count[pi]);
  }
}

// Moves a man between two real squares given also by their 64-square indexes.
template <bool update>
[[gnu::always_inline]] inline void relocate_man(board& b, square from, square to, int from64,
                                                int to64, piece p) {
  const colour c = colour_of(p);
  const bool pawn = piece_is_pawn(p);
  const int slot = b.list_index[from];
  (pawn ? b.pawn_list[c] : b.piece_list[c])[slot] = to;
  b.list_index[to] = slot;
  b.list_index[from] = -1;
  b.squares[to] = p;
  b.squares[from] = EMPTY;
  // The squares must differ, or the XOR would flip the man's only bit. A man still standing on the
  // destination would keep its list entry, so a victim has to be removed first.
  const std::uint64_t both = (1ULL << from64) | (1ULL << to64);
  b.men_bits[c] ^= both;
  b.kind_bits[piece_index[p]] ^= both;
  if (pawn) {
    b.pawn_ranks[c][file_of(from)] ^= relative_rank_bit(from, c);
    b.pawn_ranks[c][file_of(to)] ^= relative_rank_bit(to, c);
    b.pawn_bits[c] ^= both;
  }
  if constexpr (update) {
    const int pi = piece_index[p];
    const std::int16_t(&table)[64][2] = piece_square_table[pi];
    b.opening_sum += table[to64][STAGE_OPENING] - table[from64][STAGE_OPENING];
    b.endgame_sum += table[to64][STAGE_ENDGAME] - table[from64][STAGE_ENDGAME];
    const hash_key k = piece_index_key(p, from64) ^ piece_index_key(p, to64);
    b.key ^= k;
    if (pawn) b.pawn_key ^= k;
  }
}

template <bool update>
inline void relocate_man(board& b, square from, square to, piece p) {
  relocate_man<update>(b, from, to, index64_of[from], index64_of[to], p);
}

// Castling moves the king and its rook at once: both are lifted, then both put down, so that
// either may land where the other stood (Chess960) or stay where it is.
template <bool update>
[[gnu::noinline]] void castle_men(board& b, colour c, square king_from, square king_to,
                                  square rook_from, square rook_to) {
  const piece king = colour_flag(c) | KING_FLAG;
  const piece rook = colour_flag(c) | ROOK_FLAG;
  const int rook_slot = b.list_index[rook_from];
  // Both start squares are cleared before either destination is written. With the king going f1 to
  // g1 and the rook g1 to f1, clearing afterwards would erase the men just placed.
  b.squares[king_from] = b.squares[rook_from] = EMPTY;
  b.list_index[king_from] = b.list_index[rook_from] = -1;
  b.squares[king_to] = king;
  b.squares[rook_to] = rook;
  b.list_index[king_to] = 0;
  b.list_index[rook_to] = rook_slot;
  b.piece_list[c][0] = king_to;
  b.piece_list[c][rook_slot] = rook_to;
  const int kf = index64_of[king_from], kt = index64_of[king_to];
  const int rf = index64_of[rook_from], rt = index64_of[rook_to];
  // XOR instead of OR, so a man that stays where it is gives 0 and its bit is left alone.
  const std::uint64_t king_bits = (1ULL << kf) ^ (1ULL << kt);
  const std::uint64_t rook_bits = (1ULL << rf) ^ (1ULL << rt);
  b.men_bits[c] ^= king_bits ^ rook_bits;
  b.kind_bits[piece_index[king]] ^= king_bits;
  b.kind_bits[piece_index[rook]] ^= rook_bits;
  if constexpr (update) {
    const std::int16_t(&kings)[64][2] = piece_square_table[piece_index[king]];
    const std::int16_t(&rooks)[64][2] = piece_square_table[piece_index[rook]];
    b.opening_sum += kings[kt][STAGE_OPENING] - kings[kf][STAGE_OPENING] +
                     rooks[rt][STAGE_OPENING] - rooks[rf][STAGE_OPENING];
    b.endgame_sum += kings[kt][STAGE_ENDGAME] - kings[kf][STAGE_ENDGAME] +
                     rooks[rt][STAGE_ENDGAME] - rooks[rf][STAGE_ENDGAME];
    b.key ^= piece_index_key(king, kf) ^ piece_index_key(king, kt) ^ piece_index_key(rook, rf) ^
             piece_index_key(rook, rt);
  }
}

void save_state(const board& b, undo_info& undo) {
  std::memcpy(undo.state, reinterpret_cast<const unsigned char*>(&b) + SAVED_STATE_BEGIN,
              SAVED_STATE_BYTES);
}

void restore_state(board& b, const undo_info& undo) {
  const int key_count = b.key_count;
  std::memcpy(reinterpret_cast<unsigned char*>(&b) + SAVED_STATE_BEGIN, undo.state,
              SAVED_STATE_BYTES);
  // After a push that cut 2048 keys to 1024 the count is 1025, so this gives 1024 where the block
  // held 2048.
  b.key_count = key_count - 1;
}

}  // namespace

void make_move(board& b, move m, undo_info& undo) {
  save_state(b, undo);
  undo.capture = false;

  const square from = move_from(m);
  const square to = move_to(m);
  const piece p = b.squares[from];
  const colour me = b.side_to_move;
  push_key(b);

  b.side_to_move = me ^ 1;
  const int from64 = move_from_index(m);
  const int to64 = move_to_index(m);
  const int flags = b.castle_flags & b.castle_keep[to64] & b.castle_keep[from64];
  // castle_keys holds the XOR of one entry per right, so the entry for the changed bits turns the
  // old key into the new: from rights 15 to 12 it is castle_keys[3].
  b.key ^= castle_keys[b.castle_flags ^ flags] ^ random_table[RANDOM_TURN];
  b.castle_flags = flags;
  if (b.ep_square != 0) {
    b.key ^= en_passant_key(b.ep_square);
    b.ep_square = 0;
  }
  const bool pawn = piece_is_pawn(p);
  if (pawn && (to - from == 32 || to - from == -32)) {
    const piece enemy_pawn = pawn_of_colour[me ^ 1];
    // This test must match the one in key_after_move, or the predicted key would differ from the
    // one made here. For e2 to e4 the square stored is e3.
    if (b.squares[to - 1] == enemy_pawn || b.squares[to + 1] == enemy_pawn) {
      b.ep_square = (from + to) / 2;
      b.key ^= en_passant_key(to);
    }
  }
  b.halfmove_clock = pawn ? 0 : b.halfmove_clock + 1;
  b.capture_square = 0;
  b.captured_piece = 0;

  if (move_is_castle(m)) {
    // The king's destination may hold its own rook: castling captures nothing.
    castle_men<true>(b, me, from, to, b.castle_rook[castle_right_of_move(m)], castle_rook_to(m));
    assert(board_is_consistent(b));
    return;
  }
  // XOR 16 steps one rank to the pawn taken, for either side: e6 (0x98) gives e5 (0x88), and e3
  // (0x68) gives e4 (0x78).
  const square c = move_is_en_passant(m) ? to ^ 16 : to;
  const piece victim = b.squares[c];
  if (victim != EMPTY) {
    undo.capture = true;
    undo.capture_square = c;
    undo.captured = victim;
    undo.captured_slot = b.list_index[c];
    remove_man<true>(b, c, victim);
    b.halfmove_clock = 0;
    b.capture_square = to;
    b.captured_piece = victim;
  }

  if (move_is_promotion(m)) {
    // The slot must be read before remove_man sets the pawn's list_index to -1; unmake_move puts
    // the pawn back there.
    undo.pawn_slot = b.list_index[from];
    remove_man<true>(b, from, p);
    const piece promoted = move_promote_piece(m);
    put_man<true>(b, to, promoted, promotion_slot(b, me, promoted));
    b.capture_square = to;
  } else {
    relocate_man<true>(b, from, to, from64, to64, p);
  }
  assert(board_is_consistent(b));
}

void unmake_move(board& b, move m, const undo_info& undo) {
  const colour side = b.side_to_move ^ 1;
  const square from = move_from(m);
  const square to = move_to(m);
  const piece p = b.squares[to];
  if (move_is_castle(m)) {
    castle_men<false>(b, side, to, from, castle_rook_to(m), b.castle_rook[castle_right_of_move(m)]);
  } else if (move_is_promotion(m)) {
    remove_man<false>(b, to, p);
    put_man<false>(b, from, pawn_of_colour[side], undo.pawn_slot);
  } else {
    relocate_man<false>(b, to, from, move_to_index(m), move_from_index(m), p);
  }
  // The mover must have left its destination before the victim returns, as both use that square in
  // an ordinary capture.
  if (undo.capture) put_man<false>(b, undo.capture_square, undo.captured, undo.captured_slot);

  restore_state(b, undo);
  assert(board_is_consistent(b));
}

// Expects key to hold the changes of turn, castling rights and en-passant square already, and adds
// only those of the men.
hash_key special_move_key(const board& b, move m, hash_key key) {
  const square from = move_from(m);
  const square to = move_to(m);
  const piece p = b.squares[from];
  // Castling returns before the victim test, because the king's destination may hold the castling
  // rook, which is not captured.
  if (move_is_castle(m)) {
    const piece rook = colour_flag(b.side_to_move) | ROOK_FLAG;
    return key ^ piece_square_key(p, from) ^ piece_square_key(p, to) ^
           piece_square_key(rook, b.castle_rook[castle_right_of_move(m)]) ^
           piece_square_key(rook, castle_rook_to(m));
  }
  const square taken = move_is_en_passant(m) ? to ^ 16 : to;
  const piece victim = b.squares[taken];
  if (victim != EMPTY) key ^= piece_square_key(victim, taken);
  const piece arriving = move_is_promotion(m) ? move_promote_piece(m) : p;
  return key ^ piece_square_key(p, from) ^ piece_square_key(arriving, to);
}

void make_null_move(board& b, undo_info& undo) {
  save_state(b, undo);
  push_key(b);
  b.side_to_move ^= 1;
  b.key ^= random_table[RANDOM_TURN];
  if (b.ep_square != 0) {
    b.key ^= en_passant_key(b.ep_square);
    b.ep_square = 0;
  }
  // A zero clock stops position_repeats from looking back across the null move.
  b.halfmove_clock = 0;
  b.capture_square = 0;
  b.captured_piece = 0;
  assert(board_is_consistent(b));
}

void unmake_null_move(board& b, const undo_info& undo) {
  restore_state(b, undo);
  assert(board_is_consistent(b));
}

bool position_repeats(const board& b) {
  const int limit = b.halfmove_clock < b.key_count ? b.halfmove_clock : b.key_count;
  // Slot key_count - 1 holds the position one ply ago, so i counts plies back. Steps of 2 keep the
  // same side to move, and a position needs at least 4 plies to return. With a clock of 9 and 30
  // keys, slots 26, 24 and 22 are tested.
  for (int i = 4; i <= limit; i += 2) {
    if (b.key_history[b.key_count - i] == b.key) return true;
  }
  return false;
}
