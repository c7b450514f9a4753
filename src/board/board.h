// The position record, its square and piece tables, FEN input and output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "board/types.h"

inline constexpr int KEY_HISTORY_SIZE = 2048;
// When the history is full, make_move keeps only the newest keys (the oldest are dropped).
inline constexpr int KEY_HISTORY_KEEP = 1024;
// A FEN half-move clock larger than this still counts for the fifty-move rule, but only this many
// blank history slots are reserved in front of the game.
inline constexpr int KEY_HISTORY_FEN_LIMIT = 1024;
inline constexpr int FEN_BUFFER_SIZE = 256;
inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Castling rights by index: 0 White short (K), 1 White long (Q), 2 Black short (k), 3 Black long
// (q); right r is bit 1 << r of castle_flags. Right 2c + w belongs to colour c, wing w (0 short).
inline constexpr int CASTLE_RIGHTS = 4;
constexpr int castle_right_of(colour c, bool long_side) { return 2 * c + (long_side ? 1 : 0); }

// A plain value: copying its memory copies the position.
struct board {
  int squares[BOARD_SIZE];
  int list_index[BOARD_SIZE];
  int piece_list[COLOURS][32];  // king in slot 0, then descending rank order; 0-terminated
  int piece_count[COLOURS];
  int pawn_list[COLOURS][16];  // 0-terminated
  int pawn_count[COLOURS];
  int man_count;
  int kind_count[PIECE_KINDS];
  int pawn_ranks[COLOURS][16];  // by file index 4..11: set of relative ranks holding a pawn
  std::uint64_t pawn_bits[COLOURS];
  std::uint64_t men_bits[COLOURS];       // every man of the colour, king included (a1 = bit 0)
  std::uint64_t kind_bits[PIECE_KINDS];  // by piece_index: the men of each kind and colour
  int side_to_move;
  int castle_flags;  // 1 K, 2 Q, 4 k, 8 q
  int ep_square;
  int halfmove_clock;
  int key_count;
  int capture_square;
  int captured_piece;
  int opening_sum;
  int endgame_sum;
  hash_key key;
  hash_key pawn_key;
  hash_key material_key;
  // Castling as the FEN set it up, for standard chess and every Chess960 start array alike (never
  // changed by moves): by right, the castling rook's start square (0 for a right not held), the
  // squares that must be empty but for the king and that rook, and the squares the king crosses
  // that must not be attacked; by 64-square index, the rights a move from or to it keeps.
  square castle_rook[CASTLE_RIGHTS];
  std::uint64_t castle_empty[CASTLE_RIGHTS];
  std::uint64_t castle_guard[CASTLE_RIGHTS];
  std::uint8_t castle_keep[64];
  hash_key key_history[KEY_HISTORY_SIZE];
};

namespace board_tables_detail {

inline constexpr piece PIECE_CODES[PIECE_KINDS] = {
    WHITE_PAWN, BLACK_PAWN, WHITE_KNIGHT, BLACK_KNIGHT, WHITE_BISHOP, BLACK_BISHOP,
    WHITE_ROOK, BLACK_ROOK, WHITE_QUEEN,  BLACK_QUEEN,  WHITE_KING,   BLACK_KING};

constexpr std::array<int, 64> build_mailbox() {
  std::array<int, 64> mailbox{};
  for (int i = 0; i < 64; ++i) mailbox[i] = make_square(i & 7, i >> 3);
  return mailbox;
}

constexpr std::array<int, BOARD_SIZE> build_index64() {
  std::array<int, BOARD_SIZE> index{};
  for (int& i : index) i = -1;
  for (int i = 0; i < 64; ++i) index[make_square(i & 7, i >> 3)] = i;
  return index;
}

constexpr std::array<unsigned char, BOARD_SIZE> build_promote_squares() {
  std::array<unsigned char, BOARD_SIZE> promote{};
  for (int i = 0; i < 64; ++i) promote[make_square(i & 7, i >> 3)] = (i < 8 || i >= 56) ? 1 : 0;
  return promote;
}

// [piece code]: the kind's slot (piece_index) or its rank (piece_rank_order); -1 for other codes.
constexpr std::array<int, BOARD_SIZE> build_piece_slots(int divisor) {
  std::array<int, BOARD_SIZE> slots{};
  for (int& slot : slots) slot = -1;
  for (int p = 0; p < PIECE_KINDS; ++p) slots[PIECE_CODES[p]] = p / divisor;
  return slots;
}

constexpr std::array<int, DELTA_SLOTS> build_king_distance() {
  std::array<int, DELTA_SLOTS> distance{};
  for (int& d : distance) d = -1;
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      const int df = (a & 7) > (b & 7) ? (a & 7) - (b & 7) : (b & 7) - (a & 7);
      const int dr = (a >> 3) > (b >> 3) ? (a >> 3) - (b >> 3) : (b >> 3) - (a >> 3);
      distance[make_square(a & 7, a >> 3) - make_square(b & 7, b >> 3) + DELTA_OFFSET] =
          df > dr ? df : dr;
    }
  }
  return distance;
}

}  // namespace board_tables_detail

// Square and piece tables, fixed.
inline constexpr auto mailbox_of = board_tables_detail::build_mailbox();
inline constexpr auto index64_of = board_tables_detail::build_index64();  // -1 if not real
inline constexpr auto square_is_promote = board_tables_detail::build_promote_squares();
inline constexpr auto piece_index = board_tables_detail::build_piece_slots(1);
inline constexpr auto piece_rank_order = board_tables_detail::build_piece_slots(2);
// By square difference + DELTA_OFFSET; -1 if not real.
inline constexpr auto king_distance = board_tables_detail::build_king_distance();
// White's piece_index of each kind; Black's is one more.
inline constexpr int PAWN_KIND = 0, KNIGHT_KIND = 2, BISHOP_KIND = 4, ROOK_KIND = 6, QUEEN_KIND = 8,
                     KING_KIND = 10;
inline constexpr int pawn_of_colour[COLOURS] = {WHITE_PAWN, BLACK_PAWN};
inline constexpr int pawn_step[COLOURS] = {16, -16};
inline constexpr int rank_flip[COLOURS] = {0, 15};
inline constexpr int promotion_rank_base[COLOURS] = {176, 64};
inline constexpr const char* PIECE_LETTERS = "PpNnBbRrQqKk";

constexpr bool square_is_real(square sq) {
  return sq >= 0 && sq < BOARD_SIZE && ((sq >> 4) - 4u) < 8u && ((sq & 15) - 4u) < 8u;
}

// Rank 0..7 seen from colour c's side: 0 is its first rank, 7 its last.
inline int relative_rank(colour c, square sq) { return (rank_of(sq) ^ rank_flip[c]) - 4; }
// The same as a rank index RANK_1 .. RANK_8.
constexpr int relative_rank_index(square sq, colour c) { return rank_of(sq) ^ rank_flip[c]; }

// Why a FEN was refused: a malformed text (failing at offset `pos`) or an illegal position.
struct fen_refusal {
  bool illegal;
  int pos;
};
inline constexpr int FEN_REFUSAL_TEXT_SIZE = 64;

// The castling field is read in every form: "-", the letters KQkq, and rook file letters
// (Shredder-FEN "HAha": upper case for White). KQkq mean the rooks in the corners beside a king on
// the e-file; with chess960 they mean X-FEN's outermost rook on that side of the king.
// Reads the FEN into b; false (b left unusable, refusal filled) for a malformed text or an
// illegal position.
bool board_read_fen(board& b, const char* fen, fen_refusal& refusal, bool chess960 = false);
// The same for a FEN that must be good: a refusal is fatal.
void board_from_fen(board& b, const char* fen, bool chess960 = false);
// "board_from_fen(): bad FEN (pos=N)" or "board_init_list(): illegal position".
void fen_refusal_text(const fen_refusal& refusal, char* text, std::size_t size);
// Rebuilds the derived fields, the castling tables among them (from castle_flags and castle_rook,
// a held right without a rook square meaning the rook in the corner); fatal for an illegal
// position.
void board_init_list(board& b);
// Every castling right held has its king on the e-file and its rook in the corner.
bool castling_is_standard(const board& b);
// The set of c's men read from the squares (what make and unmake keep in men_bits).
std::uint64_t men_bits_from_squares(const board& b, colour c);
// The set of men of one piece_index read from the squares (what make and unmake keep in
// kind_bits).
std::uint64_t kind_bits_from_squares(const board& b, int kind);
// c's knights, diagonal sliders (bishops and queens) and straight sliders (rooks and queens).
inline std::uint64_t knight_men(const board& b, colour c) { return b.kind_bits[KNIGHT_KIND + c]; }
inline std::uint64_t diagonal_men(const board& b, colour c) {
  return b.kind_bits[BISHOP_KIND + c] | b.kind_bits[QUEEN_KIND + c];
}
inline std::uint64_t straight_men(const board& b, colour c) {
  return b.kind_bits[ROOK_KIND + c] | b.kind_bits[QUEEN_KIND + c];
}
// Recomputes opening_sum and endgame_sum from the pieces and the current piece-square tables
// (needed after the tables are rebuilt).
void board_psq_sums(board& b);
// to = from, copying of the key history only the keys in use (the rest of the history is never
// read): a board is mostly its history, and threads hand positions over by copying them.
void board_copy(board& to, const board& from);
// Castling rights as KQkq, or with chess960 as Shredder-FEN rook file letters ("HAha").
void board_write_fen(const board& b, char* buffer, bool chess960 = false);  // FEN_BUFFER_SIZE
// Prints the FEN (castling written as board_write_fen does), the grid and the side to move.
void board_disp(const board& b, bool chess960 = false);
