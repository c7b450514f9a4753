// The Syzygy table file format: reading a mapped WDL (.rtbw) or DTZ (.rtbz) file into its
// layout, checked against the mapping, and looking a position up in it: the position's index
// (the men's squares reduced by the board's symmetries) and the compressed block that holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "knowledge/syzygy.h"

inline constexpr int SYZYGY_FORMAT_MEN = 7;  // the most men a table of the format holds
inline constexpr int SYZYGY_PAWN_FILES =
    4;  // pawn tables: one part per file a-d of the leading pawn
inline constexpr int SYZYGY_DTZ_MAPS = 4;
inline constexpr int SYZYGY_CODE_LENGTH_MAX = 32;  // bits of the longest code

// The material of a table, by the colours of its name (0 the side named first).
struct syzygy_material {
  int counts[2][8];  // [colour][kind slot 1 pawn .. 6 king]
  int men;
  bool symmetric;  // both sides hold the same men
};

// One compressed value table (one side to move, one leading-pawn file).
struct syzygy_pairs {
  std::uint64_t size;  // positions indexed
  bool constant;       // every position has the same value
  int value;           // that value
  int block_bits;
  int index_bits;
  int min_length;
  int max_length;
  int symbol_count;
  std::uint32_t block_count;  // entries of the size table
  std::uint32_t data_blocks;  // blocks present in the file
  std::uint8_t flags;
  const std::uint8_t* offsets;  // first symbol of each code length, from min_length
  const std::uint8_t* symbols;  // three bytes per symbol: its pair, or a value
  const std::uint8_t* index_table;
  const std::uint8_t* size_table;
  const std::uint8_t* blocks;
  const std::uint8_t* blocks_end;
  const std::uint16_t* symbol_lengths;                     // values a symbol stands for, minus one
  std::uint16_t first_symbol[SYZYGY_CODE_LENGTH_MAX + 1];  // by code length
  std::uint8_t shortest[256];  // by a code's first byte: no code starting so is shorter
  // By the next byte: the values of the whole codes it holds and their bits, skipped at once.
  std::uint32_t skip_values[256];
  std::uint8_t skip_bits[256];
  std::uint64_t bases[SYZYGY_CODE_LENGTH_MAX + 1];  // lowest left-aligned code of each length
};

// One side to move of one leading-pawn file: the men in index order and their index factors.
struct syzygy_part {
  std::uint8_t pieces[SYZYGY_FORMAT_MEN];  // piece codes: kind slot, plus 8 for the second colour
  std::uint8_t groups[SYZYGY_FORMAT_MEN];  // men indexed together from this position, else 0
  std::uint64_t factors[SYZYGY_FORMAT_MEN];
  syzygy_pairs pairs;
  int map_offsets[SYZYGY_DTZ_MAPS];  // DTZ value maps, from the layout's map start
  int map_lengths[SYZYGY_DTZ_MAPS];
  std::unique_ptr<std::uint16_t[]> symbol_lengths;  // the pairs' symbol lengths
};

struct syzygy_layout {
  bool dtz;
  bool pawns;
  int men;
  int encoding;       // pawnless: 0 three unique men indexed together, 2 the two kings
  int leading_pawns;  // pawn tables: men of the leading pawns' group
  int other_pawns;    // the other side's pawns
  int sides;          // value tables per file: 2 for a split WDL table, else 1
  int files;          // 4 with pawns, else 1
  bool symmetric;
  const std::uint8_t* maps;  // DTZ value maps
  syzygy_part parts[SYZYGY_PAWN_FILES][2];
};

// Reads the mapped file as a table of the material; false when it is not a sound one (wrong
// magic bytes, a layout that does not fit the material or the mapping).
bool syzygy_layout_read(const std::uint8_t* data, std::size_t size, bool dtz,
                        const syzygy_material& material, syzygy_layout& out);

// How a position of the table's material meets the table: whether its colours are exchanged
// against the table's name.
struct syzygy_lookup {
  const syzygy_position* position;
  bool swapped;
};

// WDL value (-2..2, side to move's view); false when the file's data turns out unsound.
bool syzygy_layout_wdl(const syzygy_layout& t, const syzygy_lookup& l, int& value);

enum syzygy_dtz_result { DTZ_FOUND, DTZ_OTHER_SIDE, DTZ_UNSOUND };
// The DTZ table's value for a position of WDL value `wdl` (non-zero): plies to the zeroing
// move minus one, from the table (DTZ_OTHER_SIDE when the file holds only the other side to
// move).
syzygy_dtz_result syzygy_layout_dtz(const syzygy_layout& t, const syzygy_lookup& l, int wdl,
                                    int& value);
