/*
 * Lets the board tests state positions and moves as text and checks a board's running state
 * against a rebuild. Tests set up a board from FEN, look up or play moves by their text, and may
 * then ask for a mismatch string. Lookup runs the legal generator and compares written moves, so a
 * played line relies on both of those as well as on make_move.
 */
#include "board/board_test_util.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "board/keys.h"
#include "board/makemove.h"
#include "board/move.h"

namespace board_test {

std::unique_ptr<board> from_fen(const char* fen, bool chess960) {
  auto b = std::make_unique<board>();
  board_from_fen(*b, fen, chess960);
  return b;
}

std::unique_ptr<move_list> new_list() {
  auto list = std::make_unique<move_list>();
  list->size = 0;
  return list;
}

std::string fen_of(const board& b, bool chess960) {
  char buffer[FEN_BUFFER_SIZE];
  board_write_fen(b, buffer, chess960);
  return buffer;
}

// A move that move_text refuses becomes "?", so the result can always be streamed into a failure
// message.
std::string text_of(move m, const notation& n) {
  char buffer[MOVE_TEXT_SIZE];
  return move_text(m, n, buffer, sizeof buffer) ? buffer : "?";
}

std::vector<std::string> texts_of(const move_list& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.size; ++i) texts.push_back(text_of(list.moves[i]));
  return texts;
}

// Whole texts are compared, so a promotion needs its letter: a7a8 does not match a7a8q. The
// failure is non-fatal, so the caller goes on and must cope with MOVE_NONE.
move find_move(board& b, const char* text) {
  auto list = new_list();
  generate_legal_moves(*list, b);
  for (int i = 0; i < list->size; ++i) {
    if (text_of(list->moves[i]) == text) return list->moves[i];
  }
  ADD_FAILURE() << "no legal move " << text << " in " << fen_of(b);
  return MOVE_NONE;
}

void play(board& b, const char* moves) {
  std::istringstream in(moves);
  std::string token;
  while (in >> token) {
    const move m = find_move(b, token.c_str());
    // Stops at the first unknown move, leaving the earlier ones played. Each undo record is
    // dropped, so tests that unmake must call make_move themselves.
    if (m == MOVE_NONE) return;
    undo_info undo;
    make_move(b, m, undo);
  }
}

square sq(const char* name) { return square_parse(name); }

namespace {

// Zero can end a list because no real square has that number; a1 is 68.
std::vector<int> sorted(const int* list) {
  std::vector<int> v;
  for (; *list != 0; ++list) v.push_back(*list);
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

std::string rebuild_mismatch(const board& b) {
  // The copy keeps the squares, and board_init_list derives the rest again from them.
  auto fresh = std::make_unique<board>(b);
  board_init_list(*fresh);
  std::ostringstream why;
  for (int c = 0; c < COLOURS; ++c) {
    // Men are compared as sets, since the order among equals depends on the moves played.
    if (sorted(b.piece_list[c]) != sorted(fresh->piece_list[c])) why << "piece_list " << c << "; ";
    if (sorted(b.pawn_list[c]) != sorted(fresh->pawn_list[c])) why << "pawn_list " << c << "; ";
    if (b.piece_count[c] != fresh->piece_count[c]) why << "piece_count " << c << "; ";
    if (b.pawn_count[c] != fresh->pawn_count[c]) why << "pawn_count " << c << "; ";
    if (b.piece_list[c][b.piece_count[c]] != 0) why << "piece_list terminator " << c << "; ";
    if (b.pawn_list[c][b.pawn_count[c]] != 0) why << "pawn_list terminator " << c << "; ";
    if (b.squares[b.piece_list[c][0]] != (c == WHITE ? WHITE_KING : BLACK_KING)) {
      why << "king not in slot 0 " << c << "; ";
    }
    // Ranks may stay level or fall along the list, never rise.
    for (int i = 1; i < b.piece_count[c]; ++i) {
      if (piece_rank_order[b.squares[b.piece_list[c][i]]] >
          piece_rank_order[b.squares[b.piece_list[c][i - 1]]]) {
        why << "piece_list order " << c << "; ";
      }
    }
    for (int i = 0; i < b.piece_count[c]; ++i) {
      // list_index must be the inverse of the lists: the man in slot i has index i.
      if (b.list_index[b.piece_list[c][i]] != i) why << "list_index piece " << c << "; ";
    }
    for (int i = 0; i < b.pawn_count[c]; ++i) {
      if (b.list_index[b.pawn_list[c][i]] != i) why << "list_index pawn " << c << "; ";
    }
    if (std::memcmp(b.pawn_ranks[c], fresh->pawn_ranks[c], sizeof b.pawn_ranks[c]) != 0) {
      why << "pawn_ranks " << c << "; ";
    }
    if (b.pawn_bits[c] != fresh->pawn_bits[c]) why << "pawn_bits " << c << "; ";
    if (b.men_bits[c] != fresh->men_bits[c]) why << "men_bits " << c << "; ";
  }
  for (int s = 0; s < BOARD_SIZE; ++s) {
    if (b.squares[s] == EMPTY && b.list_index[s] != -1) why << "list_index of empty; ";
  }
  if (b.man_count != fresh->man_count) why << "man_count; ";
  if (std::memcmp(b.kind_count, fresh->kind_count, sizeof b.kind_count) != 0) why << "kind_count; ";
  if (std::memcmp(b.kind_bits, fresh->kind_bits, sizeof b.kind_bits) != 0) why << "kind_bits; ";
  if (b.opening_sum != fresh->opening_sum) why << "opening_sum; ";
  if (b.endgame_sum != fresh->endgame_sum) why << "endgame_sum; ";
  if (b.key != fresh->key) why << "key; ";
  if (b.pawn_key != fresh->pawn_key) why << "pawn_key; ";
  if (b.material_key != fresh->material_key) why << "material_key; ";
  return why.str();
}

}  // namespace board_test
