/*
 * Turns moves and positions given as text into sorted binary book files. Each record takes 16
 * bytes, high byte first: key, code, weight and four zero bytes. The records are sorted by key
 * before writing, because the book is searched by bisection.
 */
#include "knowledge/book_file_util.h"

#include <algorithm>

#include "board/board.h"
#include "support/scratch_dir.h"

namespace test_support {

namespace {

int square_index(char file, char rank) { return (rank - '1') * 8 + (file - 'a'); }

int promotion_code(char piece) {
  const std::string pieces = "nbrq";
  const std::size_t at = pieces.find(piece);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

void put_big(bytes& out, std::uint64_t value, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// "e2e4" gives 12 << 6 | 28 = 796; "e7e8q" adds 4 << 12. The text needs at least four characters.
std::uint16_t book_code(const std::string& move_text) {
  const int from = square_index(move_text[0], move_text[1]);
  const int to = square_index(move_text[2], move_text[3]);
  const int promotion = move_text.size() > 4 ? promotion_code(move_text[4]) : 0;
  return static_cast<std::uint16_t>(promotion << 12 | from << 6 | to);
}

hash_key fen_key(const char* fen) {
  board b;
  board_from_fen(b, fen);
  return b.key;
}

book_record book_move(const char* fen, const std::string& move_text, int weight) {
  return {fen_key(fen), book_code(move_text), static_cast<std::uint16_t>(weight)};
}

void write_book(const std::string& file_path, std::vector<book_record> records, int trailing) {
  // A stable sort keeps equal keys in the caller's order, which the tests of tied weights depend
  // on.
  std::stable_sort(records.begin(), records.end(),
                   [](const book_record& a, const book_record& b) { return a.key < b.key; });
  bytes out;
  for (const book_record& r : records) {
    put_big(out, r.key, 8);
    put_big(out, r.code, 2);
    put_big(out, r.weight, 2);
    put_big(out, 0, 4);
  }
  out.insert(out.end(), static_cast<std::size_t>(trailing), 0xA5);
  write_file(file_path, out);
}

}  // namespace test_support
