// Small opening books written by the tests themselves, in the .bin book format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

namespace test_support {

struct book_record {
  hash_key key;
  std::uint16_t code;  // the book's move code
  std::uint16_t weight;
};

// The book's code of a move given as text ("e2e4", "e7e8q"; castling as "e1h1").
std::uint16_t book_code(const std::string& move_text);
// The key of the position given as FEN (the board tables are built on first use).
hash_key fen_key(const char* fen);
book_record book_move(const char* fen, const std::string& move_text, int weight);
// Writes the records in key order (records of one key keep their order), then `trailing`
// extra bytes.
void write_book(const std::string& file_path, std::vector<book_record> records, int trailing = 0);

}  // namespace test_support
