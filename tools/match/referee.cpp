/*
 * Keeps the rules of one game: it accepts only legal moves, writes them in SAN and decides when
 * the game is over. game_start must come first, as it sets up the board and the histories.
 * game_play then looks up a move's text among the generated legal moves, makes the move and
 * extends both histories. game_verdict reads the board and the position keys to find mate or a
 * draw. keys holds one entry more than moves, because it begins with the start position.
 */
#include "referee.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "board/attack.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"

namespace {

constexpr int FIFTY_MOVE_PLIES = 100;
constexpr int REPETITIONS_FOR_DRAW = 3;

std::string text_of(const game_position& game, move m) {
  char buffer[MOVE_TEXT_SIZE] = {};
  move_text_on(m, game.b, game.chess960, buffer, sizeof buffer);
  return buffer;
}

// Lets a move sent as "E2E4" match "e2e4". The cast to unsigned char is needed because tolower is
// undefined for negative values.
std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Legal move with this coordinate text, or MOVE_NONE.
move find_legal(game_position& game, const std::string& text) {
  move_list list;
  generate_legal_moves(list, game.b);
  const std::string wanted = lower(text);
  for (int i = 0; i < list.size; ++i)
    if (text_of(game, list.moves[i]) == wanted) return list.moves[i];
  return MOVE_NONE;
}

int legal_move_count(board& b) {
  move_list list;
  generate_legal_moves(list, b);
  return list.size;
}

char piece_letter(piece p) {
  if ((p & KING_FLAG) != 0) return 'K';
  // The queen test asks for all the bits of QUEEN_FLAGS and comes before the rook and bishop
  // tests, which look at one flag each and would claim a queen that carries it.
  if ((p & QUEEN_FLAGS) == QUEEN_FLAGS) return 'Q';
  if ((p & ROOK_FLAG) != 0) return 'R';
  if ((p & BISHOP_FLAG) != 0) return 'B';
  if ((p & KNIGHT_FLAG) != 0) return 'N';
  return 'P';
}

// Board files and ranks are numbered from 4, so file 4 gives 'a' and rank 11 gives '8'.
char file_letter(square sq) { return static_cast<char>('a' + file_of(sq) - 4); }
char rank_digit(square sq) { return static_cast<char>('1' + rank_of(sq) - 4); }

// Bishops on light and dark squares of the whole board, and whether anything else can mate.
bool material_is_insufficient(const board& b) {
  int minors = 0, knights = 0, light_bishops = 0, dark_bishops = 0;
  for (int index = 0; index < 64; ++index) {
    square sq = mailbox_of[index];
    piece p = b.squares[sq];
    if (p == EMPTY || (p & KING_FLAG) != 0) continue;
    if (piece_is_pawn(p) || (p & ROOK_FLAG) != 0) return false;  // rooks and queens too
    ++minors;
    if ((p & KNIGHT_FLAG) != 0) {
      ++knights;
    } else if (((file_of(sq) + rank_of(sq)) & 1) != 0) {
      ++light_bishops;
    } else {
      ++dark_bishops;
    }
  }
  // Pieces of both sides are counted together. Bare kings or a single minor piece are a draw, and
  // so are any number of bishops that all stand on one square colour. Two knights, or a knight and
  // a bishop, play on.
  if (minors <= 1) return true;
  return knights == 0 && (light_bishops == 0 || dark_bishops == 0);
}

int repetitions(const game_position& game) {
  const hash_key now = game.keys.back();
  const int last = static_cast<int>(game.keys.size()) - 1;
  // Positions before the last pawn move or capture cannot return, so the halfmove clock limits the
  // search. A start FEN may bring a clock longer than the known history: clock 34 with 4 moves
  // played looks back 4 plies only.
  const int reach = std::min(last, game.b.halfmove_clock);
  int count = 1;
  // Steps of two keep the same side to move. The current position is already counted, so equal
  // keys at 0, 4 and 8 give 3.
  for (int back = 2; back <= reach; back += 2)
    if (game.keys[last - back] == now) ++count;
  return count;
}

}  // namespace

void game_start(game_position& game, const std::string& fen, bool chess960) {
  game.start_fen = fen;
  game.chess960 = chess960;
  board_from_fen(game.b, fen.c_str(), chess960);
  game.moves.clear();
  game.keys.assign(1, game.b.key);
}

bool game_play(game_position& game, const std::string& text, std::string* san) {
  move m = find_legal(game, text);
  if (m == MOVE_NONE) return false;
  // SAN is made before the move because move_san reads the moving piece and the target square from
  // the board as it stands.
  if (san != nullptr) *san = move_san(game.b, m);
  undo_info undo;
  make_move(game.b, m, undo);
  game.moves.push_back(text_of(game, m));
  game.keys.push_back(game.b.key);
  return true;
}

verdict game_verdict(game_position& game) {
  verdict v;
  const bool white_to_move = game.b.side_to_move == WHITE;
  // Mate and stalemate are tested first, so a mate delivered on the hundredth quiet ply still
  // wins. The side to move is the one that has been mated.
  if (legal_move_count(game.b) == 0) {
    if (in_check(game.b)) {
      v.outcome = white_to_move ? game_outcome::black_wins : game_outcome::white_wins;
      v.reason = white_to_move ? "Black mates" : "White mates";
    } else {
      v.outcome = game_outcome::draw;
      v.reason = "Draw by stalemate";
    }
  } else if (material_is_insufficient(game.b)) {
    v.outcome = game_outcome::draw;
    v.reason = "Draw by insufficient material";
  } else if (game.b.halfmove_clock >= FIFTY_MOVE_PLIES) {
    v.outcome = game_outcome::draw;
    v.reason = "Draw by fifty-move rule";
  } else if (repetitions(game) >= REPETITIONS_FOR_DRAW) {
    v.outcome = game_outcome::draw;
    v.reason = "Draw by threefold repetition";
  }
  return v;
}

// Sends the start FEN with every move since, opening moves included, so the engine can see earlier
// positions and not just the current one.
std::string game_uci_position(const game_position& game) {
  std::string line = "position fen " + game.start_fen;
  if (!game.moves.empty()) {
    line += " moves";
    for (const std::string& m : game.moves) line += " " + m;
  }
  return line;
}

const char* outcome_text(game_outcome outcome) {
  switch (outcome) {
    case game_outcome::white_wins:
      return "1-0";
    case game_outcome::black_wins:
      return "0-1";
    case game_outcome::draw:
      return "1/2-1/2";
    default:
      return "*";
  }
}

game_outcome loss_for(colour side) {
  return side == WHITE ? game_outcome::black_wins : game_outcome::white_wins;
}

std::string move_san(board& b, move m) {
  const square from = move_from(m), to = move_to(m);
  const piece mover = b.squares[from];
  std::string san;
  if (move_is_castle(m)) {
    // The king's destination tells the side (in Chess960 the king may not move at all).
    san = file_of(to) == FILE_G ? "O-O" : "O-O-O";
  } else {
    // In an en passant capture the target square is empty, so the move's own flag has to be asked.
    const bool capture = b.squares[to] != EMPTY || move_is_en_passant(m);
    const char letter = piece_letter(mover);
    if (letter == 'P') {
      if (capture) san += file_letter(from);
    } else {
      san += letter;
      move_list list;
      generate_legal_moves(list, b);
      bool rival = false, same_file = false, same_rank = false;
      for (int i = 0; i < list.size; ++i) {
        move other = list.moves[i];
        square other_from = move_from(other);
        // Rivals come from the legal moves, so a pinned piece that could not really go there
        // forces no extra letter.
        if (other == m || move_to(other) != to || other_from == from) continue;
        if (b.squares[other_from] != mover) continue;
        rival = true;
        if (file_of(other_from) == file_of(from)) same_file = true;
        if (rank_of(other_from) == rank_of(from)) same_rank = true;
      }
      // The file is preferred, then the rank, then both. Knights on b1 and f3 give "Nbd2"; rooks
      // on a1 and a5 give "R1a3"; a queen on h4 with others on e4 and h1 gives "Qh4e1".
      if (rival && (!same_file || same_rank)) san += file_letter(from);
      if (rival && same_file) san += rank_digit(from);
    }
    if (capture) san += 'x';
    san += file_letter(to);
    san += rank_digit(to);
    if (move_is_promotion(m)) {
      san += '=';
      san += piece_letter(move_promote_piece(m));
    }
  }
  undo_info undo;
  // Check and mate can be seen only after the move, when the opponent is to move. The move is
  // taken back with the same undo record, because game_play goes on to make it on this very board.
  make_move(b, m, undo);
  if (in_check(b)) san += legal_move_count(b) == 0 ? '#' : '+';
  unmake_move(b, m, undo);
  return san;
}
