#include "board/board.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attack.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/psq.h"
#include "board/see.h"
#include "common/output.h"

int mailbox_of[64];
int index64_of[BOARD_SIZE];
unsigned char square_is_promote[BOARD_SIZE];
int piece_index[BOARD_SIZE];
int piece_rank_order[BOARD_SIZE];
int king_distance[DELTA_SLOTS];

namespace {

constexpr piece PIECE_CODES[PIECE_KINDS] = {WHITE_PAWN,   BLACK_PAWN,   WHITE_KNIGHT, BLACK_KNIGHT,
                                            WHITE_BISHOP, BLACK_BISHOP, WHITE_ROOK,   BLACK_ROOK,
                                            WHITE_QUEEN,  BLACK_QUEEN,  WHITE_KING,   BLACK_KING};
constexpr int MAX_PIECES = 16;  // non-pawn pieces of one colour, king included
constexpr int MAX_PAWNS = 8;
constexpr int MAX_MEN = 16;
// Keeps the clock far from overflow however many moves follow.
constexpr long MAX_FEN_CLOCK = 1L << 20;

// A parse step's result: the position after its field, or the failure at `pos` as ~pos (negative).
[[nodiscard]] int bad_fen(int pos) { return ~pos; }

piece piece_of_letter(char c) {
  const char* hit = c != '\0' ? std::strchr(PIECE_LETTERS, c) : nullptr;
  return hit != nullptr ? PIECE_CODES[hit - PIECE_LETTERS] : EMPTY;
}

bool is_code(piece p) { return p >= 0 && p < BOARD_SIZE && piece_index[p] >= 0; }

int relative_rank_bit(square sq, colour c) {
  const int rank0 = rank_of(sq) - 4;
  return 1 << (c == WHITE ? rank0 : 7 - rank0);
}

// Appends every non-pawn piece of colour c in scan order, then sorts by descending rank order.
bool list_pieces(board& b, colour c) {
  int count = 0;
  for (int i = 0; i < 64; ++i) {
    const square sq = mailbox_of[i];
    const piece p = b.squares[sq];
    if (p != EMPTY && !is_code(p)) return false;
    if (p == EMPTY || !piece_is_colour(p, c) || piece_is_pawn(p)) continue;
    if (count == MAX_PIECES) return false;
    b.list_index[sq] = count;
    b.piece_list[c][count++] = sq;
    ++b.man_count;
    ++b.kind_count[piece_index[p]];
  }
  if (b.kind_count[piece_index[c == WHITE ? WHITE_KING : BLACK_KING]] != 1) return false;
  b.piece_list[c][count] = 0;
  b.piece_count[c] = count;
  int* list = b.piece_list[c];
  for (int i = 1; i < count; ++i) {
    const square sq = list[i];
    const int order = piece_rank_order[b.squares[sq]];
    int j = i;
    while (j > 0 && order > piece_rank_order[b.squares[list[j - 1]]]) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = sq;
  }
  for (int i = 0; i < count; ++i) b.list_index[list[i]] = i;
  return true;
}

bool list_pawns(board& b, colour c) {
  for (int f = 0; f < 16; ++f) b.pawn_ranks[c][f] = 0;
  int count = 0;
  for (int i = 0; i < 64; ++i) {
    const square sq = mailbox_of[i];
    const piece p = b.squares[sq];
    if (p != pawn_of_colour[c]) continue;
    if (count == MAX_PAWNS || square_is_promote[sq]) return false;
    b.list_index[sq] = count;
    b.pawn_list[c][count++] = sq;
    ++b.man_count;
    ++b.kind_count[piece_index[p]];
    b.pawn_ranks[c][file_of(sq)] |= relative_rank_bit(sq, c);
    b.pawn_bits[c] |= 1ULL << i;
  }
  b.pawn_list[c][count] = 0;
  b.pawn_count[c] = count;
  return b.piece_count[c] + count <= MAX_MEN;
}

// Parses the piece placement; returns the position of the blank after rank 1 (or ~pos of the
// failure).
int parse_placement(board& b, const char* fen) {
  int pos = 0;
  for (int rank0 = 7; rank0 >= 0; --rank0) {
    int file0 = 0;
    while (file0 < 8) {
      const char c = fen[pos];
      if (c >= '1' && c <= '8') {
        if (file0 + (c - '0') > 8) return bad_fen(pos);
        file0 += c - '0';
      } else {
        const piece p = piece_of_letter(c);
        if (p == EMPTY) return bad_fen(pos);
        b.squares[make_square(file0, rank0)] = p;
        ++file0;
      }
      ++pos;
    }
    if (fen[pos] != (rank0 > 0 ? '/' : ' ')) return bad_fen(pos);
    if (rank0 > 0) ++pos;
  }
  return pos;
}

struct castle_right {
  char letter;
  int flag;
  square king_square;
  piece king;
  square rook_square;
  piece rook;
};
constexpr castle_right CASTLE_RIGHTS[4] = {{'K', 1, E1, WHITE_KING, H1, WHITE_ROOK},
                                           {'Q', 2, E1, WHITE_KING, A1, WHITE_ROOK},
                                           {'k', 4, E8, BLACK_KING, H8, BLACK_ROOK},
                                           {'q', 8, E8, BLACK_KING, A8, BLACK_ROOK}};

int parse_castling(board& b, const char* fen, int pos) {
  if (fen[pos] == '-') {
    ++pos;
  } else {
    int next = 0;
    const int start = pos;
    while (next < 4) {
      int found = next;
      while (found < 4 && CASTLE_RIGHTS[found].letter != fen[pos]) ++found;
      if (found == 4) break;
      const castle_right& r = CASTLE_RIGHTS[found];
      if (b.squares[r.king_square] == r.king && b.squares[r.rook_square] == r.rook) {
        b.castle_flags |= r.flag;
      }
      next = found + 1;
      ++pos;
    }
    if (pos == start) return bad_fen(pos);
  }
  if (fen[pos] != ' ') return bad_fen(pos);
  return pos + 1;
}

int parse_en_passant(board& b, const char* fen, int pos) {
  if (fen[pos] == '-') return pos + 1;
  if (fen[pos] < 'a' || fen[pos] > 'h') return bad_fen(pos);
  const int file0 = fen[pos] - 'a';
  ++pos;
  if (fen[pos] != (b.side_to_move == WHITE ? '6' : '3')) return bad_fen(pos);
  const square target = make_square(file0, fen[pos] - '1');
  ++pos;
  const colour me = b.side_to_move;
  const square pushed = target ^ 16;
  if (b.squares[target] == EMPTY && b.squares[pushed] == pawn_of_colour[me ^ 1] &&
      (b.squares[pushed - 1] == pawn_of_colour[me] ||
       b.squares[pushed + 1] == pawn_of_colour[me])) {
    b.ep_square = target;
  }
  return pos;
}

void parse_clock(board& b, const char* fen, int pos) {
  if (fen[pos] != ' ' || fen[pos + 1] < '0' || fen[pos + 1] > '9') return;
  const long clock = std::strtol(fen + pos + 1, nullptr, 10);
  b.halfmove_clock = static_cast<int>(clock > MAX_FEN_CLOCK ? MAX_FEN_CLOCK : clock);
}

// The fields up to the en-passant square; the position after them, or ~pos of the failure.
int read_fields(board& b, const char* fen) {
  int pos = parse_placement(b, fen);
  if (pos < 0) return pos;
  ++pos;
  if (fen[pos] == 'w') {
    b.side_to_move = WHITE;
  } else if (fen[pos] == 'b') {
    b.side_to_move = BLACK;
  } else {
    return bad_fen(pos);
  }
  ++pos;
  if (fen[pos] != ' ') return bad_fen(pos);
  pos = parse_castling(b, fen, pos + 1);
  if (pos < 0) return pos;
  return parse_en_passant(b, fen, pos);
}

}  // namespace

void board_tables_init() {
  for (int sq = 0; sq < BOARD_SIZE; ++sq) {
    index64_of[sq] = -1;
    square_is_promote[sq] = 0;
    piece_index[sq] = -1;
    piece_rank_order[sq] = -1;
  }
  for (int i = 0; i < 64; ++i) {
    const square sq = make_square(i & 7, i >> 3);
    mailbox_of[i] = sq;
    index64_of[sq] = i;
    square_is_promote[sq] = (i < 8 || i >= 56) ? 1 : 0;
  }
  for (int p = 0; p < PIECE_KINDS; ++p) {
    piece_index[PIECE_CODES[p]] = p;
    piece_rank_order[PIECE_CODES[p]] = p / 2;
  }
}

void piece_values_init() {
  for (int p = 0; p < BOARD_SIZE; ++p) piece_value[p] = -1;
  piece_value[EMPTY] = 0;
  piece_value[EDGE] = 0;
  constexpr int KIND_VALUES[6] = {PAWN_VALUE, KNIGHT_VALUE, BISHOP_VALUE,
                                  ROOK_VALUE, QUEEN_VALUE,  KING_VALUE};
  for (int p = 0; p < PIECE_KINDS; ++p) piece_value[PIECE_CODES[p]] = KIND_VALUES[p / 2];
  for (int d = 0; d < DELTA_SLOTS; ++d) king_distance[d] = -1;
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      const int df = std::abs((a & 7) - (b & 7));
      const int dr = std::abs((a >> 3) - (b >> 3));
      king_distance[mailbox_of[a] - mailbox_of[b] + DELTA_OFFSET] = df > dr ? df : dr;
    }
  }
}

void board_static_init() {
  board_tables_init();
  piece_values_init();
  attack_tables_init();
  castle_masks_init();
  castle_keys_init();
}

std::uint64_t men_bits_from_squares(const board& b, colour c) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    const piece p = b.squares[mailbox_of[i]];
    if (p != EMPTY && piece_is_colour(p, c)) bits |= 1ULL << i;
  }
  return bits;
}

std::uint64_t kind_bits_from_squares(const board& b, int kind) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    const piece p = b.squares[mailbox_of[i]];
    if (p != EMPTY && piece_index[p] == kind) bits |= 1ULL << i;
  }
  return bits;
}

namespace {

// The lists, counts, sums and keys from the squares; false for an illegal position.
bool lists_build(board& b) {
  for (int sq = 0; sq < BOARD_SIZE; ++sq) b.list_index[sq] = -1;
  for (int p = 0; p < PIECE_KINDS; ++p) b.kind_count[p] = 0;
  b.man_count = 0;
  b.pawn_bits[WHITE] = b.pawn_bits[BLACK] = 0;
  for (colour c = WHITE; c <= BLACK; ++c) {
    if (!list_pieces(b, c) || !list_pawns(b, c)) return false;
    b.men_bits[c] = men_bits_from_squares(b, c);
  }
  for (int kind = 0; kind < PIECE_KINDS; ++kind)
    b.kind_bits[kind] = kind_bits_from_squares(b, kind);
  b.capture_square = 0;
  b.captured_piece = 0;
  board_psq_sums(b);
  if (b.halfmove_clock < 0) b.halfmove_clock = 0;
  b.key_count = b.halfmove_clock < KEY_HISTORY_FEN_LIMIT ? b.halfmove_clock : KEY_HISTORY_FEN_LIMIT;
  for (int i = 0; i < b.key_count; ++i) b.key_history[i] = 0;
  b.key = compute_key(b);
  b.pawn_key = compute_pawn_key(b);
  b.material_key = compute_material_key(b);
  const colour me = b.side_to_move;
  if (me != WHITE && me != BLACK) return false;
  return !square_attacked(b, b.piece_list[me ^ 1][0], me);
}

}  // namespace

void board_init_list(board& b) {
  if (!lists_build(b)) fatal_error("board_init_list(): illegal position\n");
}

bool board_read_fen(board& b, const char* fen, fen_refusal& refusal) {
  for (int sq = 0; sq < BOARD_SIZE; ++sq) b.squares[sq] = EDGE;
  for (int i = 0; i < 64; ++i) b.squares[mailbox_of[i]] = EMPTY;
  b.pawn_bits[WHITE] = b.pawn_bits[BLACK] = 0;
  b.side_to_move = -1;
  b.castle_flags = 0;
  b.ep_square = 0;
  b.halfmove_clock = 0;
  refusal = fen_refusal{false, 0};

  const int pos = read_fields(b, fen);
  if (pos < 0) {
    refusal.pos = ~pos;
    return false;
  }
  parse_clock(b, fen, pos);
  refusal.illegal = !lists_build(b);
  return !refusal.illegal;
}

void board_from_fen(board& b, const char* fen) {
  fen_refusal refusal;
  if (board_read_fen(b, fen, refusal)) return;
  char text[FEN_REFUSAL_TEXT_SIZE];
  fen_refusal_text(refusal, text, sizeof text);
  fatal_error("%s\n", text);
}

void fen_refusal_text(const fen_refusal& refusal, char* text, std::size_t size) {
  if (refusal.illegal) {
    std::snprintf(text, size, "board_init_list(): illegal position");
  } else {
    std::snprintf(text, size, "board_from_fen(): bad FEN (pos=%d)", refusal.pos);
  }
}

void board_write_fen(const board& b, char* buffer) {
  char* out = buffer;
  for (int rank0 = 7; rank0 >= 0; --rank0) {
    int run = 0;
    for (int file0 = 0; file0 < 8; ++file0) {
      const piece p = b.squares[make_square(file0, rank0)];
      if (p == EMPTY) {
        ++run;
        continue;
      }
      if (run > 0) *out++ = static_cast<char>('0' + run);
      run = 0;
      *out++ = PIECE_LETTERS[piece_index[p]];
    }
    if (run > 0) *out++ = static_cast<char>('0' + run);
    if (rank0 > 0) *out++ = '/';
  }
  *out++ = ' ';
  *out++ = b.side_to_move == WHITE ? 'w' : 'b';
  *out++ = ' ';
  if (b.castle_flags == 0) *out++ = '-';
  for (const castle_right& r : CASTLE_RIGHTS) {
    if (b.castle_flags & r.flag) *out++ = r.letter;
  }
  *out++ = ' ';
  if (b.ep_square != 0) {
    *out++ = static_cast<char>('a' + file_of(b.ep_square) - 4);
    *out++ = static_cast<char>('1' + rank_of(b.ep_square) - 4);
  } else {
    *out++ = '-';
  }
  *out++ = ' ';
  std::snprintf(out, FEN_BUFFER_SIZE - (out - buffer), "%d 1", b.halfmove_clock);
}

void board_disp(const board& b) {
  char fen[FEN_BUFFER_SIZE];
  board_write_fen(b, fen);
  std::printf("%s\n", fen);
  for (int rank0 = 7; rank0 >= 0; --rank0) {
    for (int file0 = 0; file0 < 8; ++file0) {
      const piece p = b.squares[make_square(file0, rank0)];
      std::printf("%c ", p == EMPTY ? '-' : PIECE_LETTERS[piece_index[p]]);
    }
    std::printf("\n");
  }
  std::printf("%s to play\n", b.side_to_move == WHITE ? "white" : "black");
}

void board_copy(board& to, const board& from) {
  std::memcpy(static_cast<void*>(&to), &from, offsetof(board, key_history));
  std::memcpy(to.key_history, from.key_history,
              static_cast<std::size_t>(from.key_count) * sizeof(hash_key));
}
