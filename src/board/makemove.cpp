#include "board/makemove.h"

#include <cassert>
#include <cstring>

#include "board/consistency.h"
#include "board/keys.h"
#include "board/move.h"
#include "board/psq.h"

int castle_keep_mask[BOARD_SIZE];

namespace {

struct rook_jump {
  square king_to;
  square rook_from;
  square rook_to;
};
constexpr rook_jump ROOK_JUMPS[4] = {{G1, H1, F1}, {C1, A1, D1}, {G8, H8, F8}, {C8, A8, D8}};

const rook_jump& rook_jump_for(square king_to) {
  int i = 0;
  while (ROOK_JUMPS[i].king_to != king_to && i < 3) ++i;
  return ROOK_JUMPS[i];
}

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
  if (b.key_count >= KEY_HISTORY_SIZE) {
    std::memmove(b.key_history, b.key_history + (b.key_count - KEY_HISTORY_KEEP),
                 KEY_HISTORY_KEEP * sizeof(hash_key));
    b.key_count = KEY_HISTORY_KEEP;
  }
  assert(b.key_count < KEY_HISTORY_SIZE);
  b.key_history[b.key_count++] = b.key;
}

int promotion_slot(const board& b, colour c, piece p) {
  const int* list = b.piece_list[c];
  for (int i = b.piece_count[c] - 1; i >= 1; --i) {
    if (b.squares[list[i]] >= p) return i + 1;
  }
  return 1;
}

}  // namespace

void castle_masks_init() {
  for (int sq = 0; sq < BOARD_SIZE; ++sq) castle_keep_mask[sq] = 15;
  castle_keep_mask[E1] = 12;
  castle_keep_mask[H1] = 14;
  castle_keep_mask[A1] = 13;
  castle_keep_mask[E8] = 3;
  castle_keep_mask[H8] = 11;
  castle_keep_mask[A8] = 7;
}

namespace {

// The primitives below are the body of make and unmake: inlined there, with the key and sum
// updates compiled in only where they are wanted (unmake restores those from the undo record).

template <bool update>
[[gnu::always_inline]] inline void put_man(board& b, square sq, piece p, int slot) {
  const colour c = colour_of(p);
  int* count;
  int* list = list_of(b, p, c, count);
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
    b.material_key ^= material_key_entry(pi, b.kind_count[pi] - 1);
  }
}

template <bool update>
[[gnu::always_inline]] inline void remove_man(board& b, square sq, piece p) {
  const colour c = colour_of(p);
  int* count;
  int* list = list_of(b, p, c, count);
  const int slot = b.list_index[sq];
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

void save_state(const board& b, undo_info& undo) {
  std::memcpy(undo.state, reinterpret_cast<const unsigned char*>(&b) + SAVED_STATE_BEGIN,
              SAVED_STATE_BYTES);
}

void restore_state(board& b, const undo_info& undo) {
  const int key_count = b.key_count;
  std::memcpy(reinterpret_cast<unsigned char*>(&b) + SAVED_STATE_BEGIN, undo.state,
              SAVED_STATE_BYTES);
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
  const int flags = b.castle_flags & castle_keep_mask[to] & castle_keep_mask[from];
  b.key ^= castle_keys[b.castle_flags ^ flags] ^ random_table[RANDOM_TURN];
  b.castle_flags = flags;
  if (b.ep_square != 0) {
    b.key ^= en_passant_key(b.ep_square);
    b.ep_square = 0;
  }
  const bool pawn = piece_is_pawn(p);
  if (pawn && (to - from == 32 || to - from == -32)) {
    const piece enemy_pawn = pawn_of_colour[me ^ 1];
    if (b.squares[to - 1] == enemy_pawn || b.squares[to + 1] == enemy_pawn) {
      b.ep_square = (from + to) / 2;
      b.key ^= en_passant_key(to);
    }
  }
  b.halfmove_clock = pawn ? 0 : b.halfmove_clock + 1;
  b.capture_square = 0;
  b.captured_piece = 0;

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
    undo.pawn_slot = b.list_index[from];
    remove_man<true>(b, from, p);
    const piece promoted = move_promote_piece(m);
    put_man<true>(b, to, promoted, promotion_slot(b, me, promoted));
    b.capture_square = to;
  } else {
    relocate_man<true>(b, from, to, move_from_index(m), move_to_index(m), p);
  }
  if (move_is_castle(m)) {
    const rook_jump& r = rook_jump_for(to);
    relocate_man<true>(b, r.rook_from, r.rook_to, colour_flag(me) | ROOK_FLAG);
  }
  assert(board_is_consistent(b));
}

void unmake_move(board& b, move m, const undo_info& undo) {
  const colour side = b.side_to_move ^ 1;
  const square from = move_from(m);
  const square to = move_to(m);
  const piece p = b.squares[to];
  if (move_is_castle(m)) {
    const rook_jump& r = rook_jump_for(to);
    relocate_man<false>(b, r.rook_to, r.rook_from, colour_flag(side) | ROOK_FLAG);
  }
  if (move_is_promotion(m)) {
    remove_man<false>(b, to, p);
    put_man<false>(b, from, pawn_of_colour[side], undo.pawn_slot);
  } else {
    relocate_man<false>(b, to, from, move_to_index(m), move_from_index(m), p);
  }
  if (undo.capture) put_man<false>(b, undo.capture_square, undo.captured, undo.captured_slot);

  restore_state(b, undo);
  assert(board_is_consistent(b));
}

hash_key special_move_key(const board& b, move m, hash_key key) {
  const square from = move_from(m);
  const square to = move_to(m);
  const piece p = b.squares[from];
  const square taken = move_is_en_passant(m) ? to ^ 16 : to;
  const piece victim = b.squares[taken];
  if (victim != EMPTY) key ^= piece_square_key(victim, taken);
  const piece arriving = move_is_promotion(m) ? move_promote_piece(m) : p;
  key ^= piece_square_key(p, from) ^ piece_square_key(arriving, to);
  if (move_is_castle(m)) {
    const rook_jump& r = rook_jump_for(to);
    const piece rook = colour_flag(b.side_to_move) | ROOK_FLAG;
    key ^= piece_square_key(rook, r.rook_from) ^ piece_square_key(rook, r.rook_to);
  }
  return key;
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
  for (int i = 4; i <= limit; i += 2) {
    if (b.key_history[b.key_count - i] == b.key) return true;
  }
  return false;
}
