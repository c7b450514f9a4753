// The Syzygy file format. A table file holds, per side to move (and per file a-d of the leading
// pawn in pawn tables), the order of its men in the index and a value table compressed as
// blocks of canonical prefix codes over a tree of symbol pairs. Everything read from a file is
// checked against the mapping before use: a damaged file fails the lookup, never the engine.
#include "knowledge/syzygy_decode.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint8_t WDL_MAGIC[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr std::uint8_t DTZ_MAGIC[4] = {0xD7, 0x66, 0x0C, 0xA5};
constexpr int HEADER_SIZE = 5;
constexpr std::uint8_t HEADER_SPLIT = 1;
constexpr std::uint8_t HEADER_PAWNS = 2;
constexpr std::uint8_t PAIRS_CONSTANT = 0x80;
constexpr std::uint8_t DTZ_BLACK_TO_MOVE = 1;  // the file holds Black to move
constexpr std::uint8_t DTZ_MAPPED = 2;         // values pass through a value map
constexpr std::uint8_t DTZ_WIN_PLIES = 4;      // wins counted in plies, not moves
constexpr std::uint8_t DTZ_LOSS_PLIES = 8;
constexpr std::uint8_t DTZ_WIDE_MAP = 16;  // map entries of two bytes
constexpr int NO_ORDER = 0x0F;
constexpr int LEAF_SYMBOL = 0xFFF;
constexpr int SYMBOLS_MAX = 4096;
constexpr std::uint32_t SYMBOL_LENGTH_LIMIT = 0xFFFF;  // a symbol lies within one block
constexpr int BLOCK_BITS_MAX = 30;
constexpr int INDEX_BITS_MAX = 48;
constexpr int DATA_ALIGNMENT = 64;
constexpr int PAWN_SLOT = 1;
constexpr int KING_SLOT = 6;
constexpr int BLACK_CODE = 8;
constexpr int LEADING_PAWNS_MAX = 6;
constexpr int THREE_MEN_PLACEMENTS = 31332;  // three unique men, the first in the a1-d1-d4 triangle
constexpr int KING_PAIRS = 462;              // two kings, the first in the triangle
constexpr int SQUARES = 64;

// ---- index tables ----

constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }

// Above the a1-h8 diagonal 1, below it -1, on it 0.
constexpr int diagonal_side(int sq) {
  return rank_of(sq) > file_of(sq) ? 1 : rank_of(sq) < file_of(sq) ? -1 : 0;
}

constexpr int flip_diagonal(int sq) { return (file_of(sq) << 3) | rank_of(sq); }

struct index_tables {
  std::uint64_t choose[SYZYGY_FORMAT_MEN + 1][SQUARES + 1];  // [k][n]: n over k
  int triangle[SQUARES];  // squares of a1-d1-d4 and its images: 0..5 off, 6..9 on the diagonal
  int lower[SQUARES];     // squares below the diagonal 0..27 (above: their mirror), on it 28..35
  int diagonal[SQUARES];  // a1-h8 0..7, h1-a8 8..15
  int king_pairs[10][SQUARES];  // -1 where the second king cannot stand
  int flap[SQUARES];            // leading-pawn order: folded file, then rank
  int twist[SQUARES];           // other leading pawns' order
  std::uint64_t pawn_index[LEADING_PAWNS_MAX][24];
  std::uint64_t pawn_factor[LEADING_PAWNS_MAX][SYZYGY_PAWN_FILES];
};

constexpr int TRIANGLE_SQUARES[10] = {1,  2, 3, 10, 11,
                                      19, 0, 9, 18, 27};  // b1 c1 d1 c2 d2 d3 a1 b2 c3 d4

constexpr bool kings_touch(int a, int b) {
  const int df = file_of(a) - file_of(b), dr = rank_of(a) - rank_of(b);
  return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

constexpr index_tables build_index_tables() {
  index_tables t{};
  for (int n = 0; n <= SQUARES; ++n) {
    t.choose[0][n] = 1;
    for (int k = 1; k <= SYZYGY_FORMAT_MEN; ++k)
      t.choose[k][n] = n == 0 ? 0 : t.choose[k][n - 1] + t.choose[k - 1][n - 1];
  }
  for (int sq = 0; sq < SQUARES; ++sq) {
    int f = file_of(sq) < 4 ? file_of(sq) : 7 - file_of(sq);
    int r = rank_of(sq) < 4 ? rank_of(sq) : 7 - rank_of(sq);
    if (r > f) {
      const int x = f;
      f = r;
      r = x;
    }
    for (int i = 0; i < 10; ++i)
      if (TRIANGLE_SQUARES[i] == r * 8 + f) t.triangle[sq] = i;
  }
  int below = 0;
  for (int sq = 0; sq < SQUARES; ++sq) {
    if (diagonal_side(sq) < 0) t.lower[sq] = below++;
  }
  for (int sq = 0; sq < SQUARES; ++sq) {
    if (diagonal_side(sq) > 0) t.lower[sq] = t.lower[flip_diagonal(sq)];
    if (diagonal_side(sq) == 0) t.lower[sq] = 28 + rank_of(sq);
    t.diagonal[sq] = file_of(sq) == rank_of(sq)       ? rank_of(sq)
                     : file_of(sq) + rank_of(sq) == 7 ? 8 + rank_of(sq)
                                                      : 0;
  }
  // The first king off the diagonal, then on it with the second below the diagonal, then both
  // on the diagonal.
  for (int i = 0; i < 10; ++i)
    for (int sq = 0; sq < SQUARES; ++sq) t.king_pairs[i][sq] = -1;
  int pair = 0;
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = pass == 0 ? 0 : 6; i < (pass == 0 ? 6 : 10); ++i) {
      for (int sq = 0; sq < SQUARES; ++sq) {
        const bool wanted = pass == 0   ? true
                            : pass == 1 ? diagonal_side(sq) < 0
                                        : diagonal_side(sq) == 0;
        if (wanted && !kings_touch(TRIANGLE_SQUARES[i], sq)) t.king_pairs[i][sq] = pair++;
      }
    }
  }
  for (int sq = 0; sq < SQUARES; ++sq) {
    const int r = rank_of(sq);
    if (r == 0 || r == 7) continue;
    const int f = file_of(sq);
    const int folded = f < 4 ? f : 7 - f;
    t.flap[sq] = folded * 6 + r - 1;
    const int from_centre = f >= 4 ? f - 4 : 3 - f;
    t.twist[sq] = 12 * from_centre + 2 * (6 - r) + (f < 4 ? 1 : 0);
  }
  for (int lead = 0; lead < LEADING_PAWNS_MAX; ++lead) {
    for (int file = 0; file < SYZYGY_PAWN_FILES; ++file) {
      std::uint64_t sum = 0;
      for (int r = 0; r < 6; ++r) {
        const int j = file * 6 + r;
        t.pawn_index[lead][j] = sum;
        sum += t.choose[lead][t.twist[(r + 1) * 8 + file]];
      }
      t.pawn_factor[lead][file] = sum;
    }
  }
  return t;
}

constexpr index_tables TABLES = build_index_tables();
static_assert(TABLES.king_pairs[9][63] == KING_PAIRS - 1, "the king pairs fill 462 places");

constexpr int FILE_FOLD[8] = {0, 1, 2, 3, 3, 2, 1, 0};

// ---- reading the file ----

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A position in the mapped file that never passes its end.
struct cursor {
  const std::uint8_t* base;
  std::size_t size;
  std::size_t at;
  bool sound;

  // True when n more bytes are there.
  bool has(std::uint64_t n) {
    if (sound && n > size - at) sound = false;
    return sound;
  }
  const std::uint8_t* here() const { return base + at; }
  void skip(std::uint64_t n) {
    if (has(n)) at += static_cast<std::size_t>(n);
  }
  void align(std::size_t unit) { skip((unit - at % unit) % unit); }
};

// Men of each piece code in the material; the code of a colour-c man of kind k is k + 8c.
void code_counts(const syzygy_material& m, int* counts) {
  for (int code = 0; code < 16; ++code) counts[code] = 0;
  for (int c = 0; c < 2; ++c)
    for (int k = 1; k <= KING_SLOT; ++k) counts[k + BLACK_CODE * c] = m.counts[c][k];
}

int leading_colour(const syzygy_material& m) {
  const int white = m.counts[0][PAWN_SLOT], black = m.counts[1][PAWN_SLOT];
  return black > 0 && (white == 0 || black < white) ? 1 : 0;
}

// The men of one part in index order and their groups; false when they are not the material's
// men, each piece code in one run, leading with what the encoding indexes first.
bool read_men(const std::uint8_t* bytes, int shift, const syzygy_material& m,
              const syzygy_layout& t, syzygy_part& part) {
  int expected[16], seen[16] = {};
  code_counts(m, expected);
  for (int i = 0; i < t.men; ++i) {
    const int code = (bytes[i] >> shift) & 0x0F;
    if (i > 0 && code != part.pieces[i - 1] && seen[code] > 0) return false;  // split run
    if (++seen[code] > expected[code]) return false;
    part.pieces[i] = static_cast<std::uint8_t>(code);
    part.groups[i] = 0;
  }
  int first;
  if (t.pawns) {
    const int lead = PAWN_SLOT + BLACK_CODE * leading_colour(m);
    for (int i = 0; i < t.leading_pawns; ++i)
      if (part.pieces[i] != lead) return false;
    for (int i = 0; i < t.other_pawns; ++i)
      if (part.pieces[t.leading_pawns + i] != (lead ^ BLACK_CODE)) return false;
    part.groups[0] = static_cast<std::uint8_t>(t.leading_pawns);
    if (t.other_pawns > 0) part.groups[t.leading_pawns] = static_cast<std::uint8_t>(t.other_pawns);
    first = t.leading_pawns + t.other_pawns;
  } else {
    first = t.encoding == 0 ? 3 : 2;
    for (int i = 0; i < first; ++i) {
      if (expected[part.pieces[i]] != 1) return false;
      if (t.encoding == 2 && (part.pieces[i] & 7) != KING_SLOT) return false;
    }
    part.groups[0] = static_cast<std::uint8_t>(first);
  }
  for (int i = first; i < t.men; i += part.groups[i]) {
    int j = i;
    while (j < t.men && part.pieces[j] == part.pieces[i]) ++j;
    part.groups[i] = static_cast<std::uint8_t>(j - i);
  }
  return true;
}

// Index factors of the part's groups, laid out in the file's group order; returns the number of
// positions indexed, 0 when the order does not fit the groups.
std::uint64_t set_factors(const syzygy_layout& t, syzygy_part& part, int order, int order2,
                          int file) {
  int groups = 1, first = part.groups[0];
  if (t.pawns && t.other_pawns > 0) {
    ++groups;
    first += t.other_pawns;
  }
  for (int i = first; i < t.men; i += part.groups[i]) ++groups;
  const bool two_pawn_groups = t.pawns && t.other_pawns > 0;
  if (order >= groups || (two_pawn_groups && (order2 >= groups || order2 == order))) return 0;
  if (!two_pawn_groups) order2 = -1;
  std::uint64_t f = 1;
  int free_squares = SQUARES - first;
  int i = first;
  for (int k = 0; k < groups; ++k) {
    if (k == order) {
      part.factors[0] = f;
      f *= t.pawns
               ? TABLES.pawn_factor[t.leading_pawns - 1][file]
               : static_cast<std::uint64_t>(t.encoding == 0 ? THREE_MEN_PLACEMENTS : KING_PAIRS);
    } else if (k == order2) {
      part.factors[t.leading_pawns] = f;
      f *= TABLES.choose[t.other_pawns][48 - t.leading_pawns];
    } else {
      part.factors[i] = f;
      f *= TABLES.choose[part.groups[i]][free_squares];
      free_squares -= part.groups[i];
      i += part.groups[i];
    }
  }
  return f;
}

// Symbol lengths over the pair tree, without recursion; false on a cycle or a child out of range.
bool symbol_lengths(const std::uint8_t* symbols, int count, std::uint16_t* lengths) {
  enum : std::uint8_t { UNSEEN, OPEN, DONE };
  std::unique_ptr<std::uint8_t[]> state(new std::uint8_t[static_cast<std::size_t>(count)]());
  std::unique_ptr<int[]> stack(new int[2 * static_cast<std::size_t>(count) + 1]);
  for (int root = 0; root < count; ++root) {
    if (state[root] == DONE) continue;
    int top = 0;
    stack[top++] = root;
    while (top > 0) {
      const int s = stack[top - 1];
      const std::uint8_t* w = symbols + 3 * s;
      const int left = ((w[1] & 0x0F) << 8) | w[0];
      const int right = (w[2] << 4) | (w[1] >> 4);
      if (state[s] == DONE) {
        --top;
      } else if (right == LEAF_SYMBOL) {
        lengths[s] = 0;
        state[s] = DONE;
        --top;
      } else if (left >= count || right >= count) {
        return false;
      } else if (state[s] == UNSEEN) {
        state[s] = OPEN;
        for (const int child : {left, right}) {
          if (state[child] == OPEN) return false;
          if (state[child] == UNSEEN) stack[top++] = child;
        }
      } else {
        if (state[left] != DONE || state[right] != DONE) return false;
        const std::uint64_t length = std::uint64_t{lengths[left]} + lengths[right] + 1;
        if (length > SYMBOL_LENGTH_LIMIT) return false;
        lengths[s] = static_cast<std::uint16_t>(length);
        state[s] = DONE;
        --top;
      }
    }
  }
  return true;
}

// The value table's header at the cursor: its code lengths, symbols and the sizes of its
// index, size and data sections (set later).
bool read_pairs(cursor& in, std::uint64_t positions, syzygy_pairs& d, std::uint64_t sizes[3],
                std::unique_ptr<std::uint16_t[]>& lengths_store) {
  d = syzygy_pairs{};
  d.size = positions;
  if (!in.has(2)) return false;
  const std::uint8_t* h = in.here();
  d.flags = h[0];
  if (h[0] & PAIRS_CONSTANT) {
    d.constant = true;
    d.value = h[1];
    in.skip(2);
    sizes[0] = sizes[1] = sizes[2] = 0;
    return in.sound;
  }
  if (!in.has(12)) return false;
  d.block_bits = h[1];
  d.index_bits = h[2];
  d.data_blocks = le32(h + 4);
  const std::uint64_t blocks = std::uint64_t{d.data_blocks} + h[3];
  d.max_length = h[8];
  d.min_length = h[9];
  if (d.block_bits > BLOCK_BITS_MAX || d.index_bits < 1 || d.index_bits > INDEX_BITS_MAX ||
      d.min_length < 1 || d.max_length < d.min_length || d.max_length > SYZYGY_CODE_LENGTH_MAX ||
      blocks > UINT32_MAX || blocks == 0)
    return false;
  d.block_count = static_cast<std::uint32_t>(blocks);
  const int lengths = d.max_length - d.min_length + 1;
  if (!in.has(12 + 2 * lengths)) return false;
  d.offsets = h + 10;
  d.symbol_count = le16(h + 10 + 2 * lengths);
  if (d.symbol_count == 0 || d.symbol_count > SYMBOLS_MAX) return false;
  const int header = 12 + 2 * lengths + 3 * d.symbol_count + (d.symbol_count & 1);
  if (!in.has(header)) return false;
  d.symbols = h + 12 + 2 * lengths;
  in.skip(header);

  lengths_store.reset(new std::uint16_t[static_cast<std::size_t>(d.symbol_count)]);
  if (!symbol_lengths(d.symbols, d.symbol_count, lengths_store.get())) return false;
  d.symbol_lengths = lengths_store.get();

  // Canonical codes: the lowest code of each length, left-aligned in 64 bits.
  std::uint64_t base[SYZYGY_CODE_LENGTH_MAX + 1] = {};
  for (int i = lengths - 2; i >= 0; --i)
    base[i] = (base[i + 1] + le16(d.offsets + 2 * i) - le16(d.offsets + 2 * (i + 1))) / 2;
  for (int i = 0; i < lengths; ++i) {
    d.bases[d.min_length + i] = base[i] << (64 - (d.min_length + i));
    d.first_symbol[d.min_length + i] = le16(d.offsets + 2 * i);
  }
  // A code's length is the least whose base it reaches: the first byte gives a start.
  for (int byte = 0; byte < 256; ++byte) {
    const std::uint64_t highest =
        (static_cast<std::uint64_t>(byte) << 56) | ((std::uint64_t{1} << 56) - 1);
    int length = d.min_length;
    while (highest < d.bases[length]) ++length;
    d.shortest[byte] = static_cast<std::uint8_t>(length);
  }
  for (int byte = 0; byte < 256; ++byte) {
    int bits = 0;
    std::uint32_t values = 0;
    for (;;) {
      const std::uint64_t code = (static_cast<std::uint64_t>(byte) << 56) << bits;
      int length = d.min_length;
      while (code < d.bases[length]) ++length;
      if (bits + length > 8) break;
      const int symbol =
          d.first_symbol[length] + static_cast<int>((code - d.bases[length]) >> (64 - length));
      if (symbol >= d.symbol_count) break;
      values += d.symbol_lengths[symbol] + 1u;
      bits += length;
    }
    d.skip_values[byte] = values;
    d.skip_bits[byte] = static_cast<std::uint8_t>(bits);
  }

  const std::uint64_t indices =
      (positions >> d.index_bits) + ((positions & ((std::uint64_t{1} << d.index_bits) - 1)) != 0);
  sizes[0] = 6 * indices;
  sizes[1] = 2 * blocks;
  sizes[2] = std::uint64_t{d.data_blocks} << d.block_bits;
  return true;
}

// The DTZ value maps after the value tables' headers.
void read_maps(cursor& in, syzygy_layout& t) {
  t.maps = in.here();
  for (int f = 0; f < t.files; ++f) {
    syzygy_part& part = t.parts[f][0];
    if (!(part.pairs.flags & DTZ_MAPPED)) continue;
    const bool wide = part.pairs.flags & DTZ_WIDE_MAP;
    if (wide) in.align(2);
    for (int i = 0; i < SYZYGY_DTZ_MAPS; ++i) {
      const int entry = wide ? 2 : 1;
      if (!in.has(entry)) return;
      const int length = wide ? le16(in.here()) : in.here()[0];
      in.skip(entry);
      part.map_offsets[i] = static_cast<int>(in.here() - t.maps);
      part.map_lengths[i] = length;
      in.skip(static_cast<std::uint64_t>(length) * entry);
    }
  }
  in.align(2);
}

// ---- looking a position up ----

// Four bytes of a block, most significant first; zeros past the data's end.
std::uint32_t be32_within(const std::uint8_t* p, const std::uint8_t* end) {
  if (end - p >= 4)
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | (p + i < end ? p[i] : 0);
  return v;
}

// The value at the index; false when the file's data does not hold together there.
bool pairs_value(const syzygy_pairs& d, std::uint64_t index, int& value) {
  if (d.constant) {
    value = d.value;
    return true;
  }
  if (index >= d.size) return false;
  const std::uint64_t main = index >> d.index_bits;
  const std::uint8_t* entry = d.index_table + 6 * main;
  std::uint32_t block = le32(entry);
  std::int64_t offset =
      static_cast<std::int64_t>(index & ((std::uint64_t{1} << d.index_bits) - 1)) -
      (std::int64_t{1} << (d.index_bits - 1)) + le16(entry + 4);
  // The index entry names the block holding the middle of its range; step to the right one.
  while (offset < 0) {
    if (block == 0) return false;
    --block;
    offset += le16(d.size_table + 2 * block) + 1;
  }
  while (offset > le16(d.size_table + 2 * block)) {
    offset -= le16(d.size_table + 2 * block) + 1;
    if (++block >= d.block_count) return false;
  }
  if (block >= d.data_blocks) return false;
  const std::uint8_t* p = d.blocks + (static_cast<std::uint64_t>(block) << d.block_bits);
  std::uint64_t code =
      (std::uint64_t{be32_within(p, d.blocks_end)} << 32) | be32_within(p + 4, d.blocks_end);
  p += 8;
  int consumed = 0;
  int symbol;
  const std::uint16_t* lengths = d.symbol_lengths;
  const std::uint64_t* bases = d.bases;
  const std::uint16_t* first_symbol = d.first_symbol;
  for (;;) {
    const int byte = static_cast<int>(code >> 56);
    const int skip = d.skip_bits[byte];
    int length;
    if (skip != 0 && offset >= d.skip_values[byte]) {
      offset -= d.skip_values[byte];  // the target lies beyond the codes of this byte
      length = skip;
    } else {
      length = d.shortest[byte];
      while (code < bases[length]) ++length;  // the longest length's base is 0
      symbol = first_symbol[length] + static_cast<int>((code - bases[length]) >> (64 - length));
      if (symbol >= d.symbol_count) return false;
      const int run = lengths[symbol];
      if (offset <= run) break;
      offset -= run + 1;
    }
    code <<= length;
    consumed += length;
    if (consumed >= 32) {
      consumed -= 32;
      code |= std::uint64_t{be32_within(p, d.blocks_end)} << consumed;
      p += 4;
      if (p > d.blocks_end + 8) p = d.blocks_end + 8;  // reads stay zeros from here on
    }
  }
  // Down the pair tree to the value at the offset.
  while (lengths[symbol] != 0) {
    const std::uint8_t* w = d.symbols + 3 * symbol;
    const int left = ((w[1] & 0x0F) << 8) | w[0];
    if (offset <= static_cast<std::int64_t>(lengths[left])) {
      symbol = left;
    } else {
      offset -= static_cast<std::int64_t>(lengths[left]) + 1;
      symbol = (w[2] << 4) | (w[1] >> 4);
    }
  }
  value = d.symbols[3 * symbol];
  return true;
}

// The squares of the part's men from `from` on, in index order; false when the position's men
// do not match.
bool fill_squares(const syzygy_part& part, const syzygy_lookup& l, int men, int from, int flip,
                  int* squares) {
  const int colour_flip = l.swapped ? 1 : 0;
  for (int i = from; i < men;) {
    const int code = part.pieces[i];
    std::uint64_t set = l.position->piece_sets[(code >> 3) ^ colour_flip][code & 7];
    for (;;) {
      if (set == 0) return false;
      squares[i++] = std::countr_zero(set) ^ flip;
      set &= set - 1;
      if (i == men || part.pieces[i] != code) break;
    }
    if (set != 0) return false;
  }
  return true;
}

// Adds the groups from `from` on: each a combination of squares among those the men before
// it leave free.
std::uint64_t groups_index(const syzygy_part& part, int men, int from, int* sq) {
  std::uint64_t index = 0;
  for (int i = from; i < men; i += part.groups[i]) {
    const int n = part.groups[i];
    for (int a = i; a < i + n; ++a)
      for (int b = a + 1; b < i + n; ++b)
        if (sq[a] > sq[b]) std::swap(sq[a], sq[b]);
    std::uint64_t s = 0;
    for (int m = i; m < i + n; ++m) {
      int below = 0;
      for (int k = 0; k < i; ++k) below += sq[k] < sq[m];
      s += TABLES.choose[m - i + 1][sq[m] - below];
    }
    index += s * part.factors[i];
  }
  return index;
}

// Index of a pawnless position: the board turned so that the first men fall in the a1-d1-d4
// triangle (and below the diagonal), then those men together and every other group.
bool pieces_index(const syzygy_layout& t, const syzygy_part& part, int* sq, std::uint64_t& index) {
  const int men = t.men;
  if (sq[0] & 4)
    for (int i = 0; i < men; ++i) sq[i] ^= 7;
  if (sq[0] & 0x20)
    for (int i = 0; i < men; ++i) sq[i] ^= 0x38;
  const int leading = t.encoding == 0 ? 3 : 2;
  for (int i = 0; i < leading; ++i) {
    const int side = diagonal_side(sq[i]);
    if (side == 0) continue;
    if (side > 0)
      for (int k = 0; k < men; ++k) sq[k] = flip_diagonal(sq[k]);
    break;
  }
  std::uint64_t first;
  if (t.encoding == 0) {
    const int a = sq[0], b = sq[1], c = sq[2];
    const int bi = b > a;
    const int ci = (c > a) + (c > b);
    if (diagonal_side(a) != 0) {
      first = static_cast<std::uint64_t>(TABLES.triangle[a] * 63 * 62 + (b - bi) * 62 + (c - ci));
    } else if (diagonal_side(b) != 0) {
      first = static_cast<std::uint64_t>(6 * 63 * 62 + TABLES.diagonal[a] * 28 * 62 +
                                         TABLES.lower[b] * 62 + c - ci);
    } else if (diagonal_side(c) != 0) {
      first = static_cast<std::uint64_t>(6 * 63 * 62 + 4 * 28 * 62 + TABLES.diagonal[a] * 7 * 28 +
                                         (TABLES.diagonal[b] - bi) * 28 + TABLES.lower[c]);
    } else {
      first = static_cast<std::uint64_t>(6 * 63 * 62 + 4 * 28 * 62 + 4 * 7 * 28 +
                                         TABLES.diagonal[a] * 7 * 6 +
                                         (TABLES.diagonal[b] - bi) * 6 + (TABLES.diagonal[c] - ci));
    }
  } else {
    const int pair = TABLES.king_pairs[TABLES.triangle[sq[0]]][sq[1]];
    if (pair < 0) return false;
    first = static_cast<std::uint64_t>(pair);
  }
  index = first * part.factors[0] + groups_index(part, men, leading, sq);
  return true;
}

// The leading pawn (least in the folded-file order) moved to the front; its file a-d.
int leading_file(int* sq, int leading) {
  for (int i = 1; i < leading; ++i)
    if (TABLES.flap[sq[0]] > TABLES.flap[sq[i]]) std::swap(sq[0], sq[i]);
  return FILE_FOLD[sq[0] & 7];
}

// Index of a position with pawns: the board mirrored so that the leading pawn stands on a-d,
// the leading pawns, the other side's pawns among the pawn squares, then the other groups.
bool pawns_index(const syzygy_layout& t, const syzygy_part& part, int* sq, std::uint64_t& index) {
  const int men = t.men;
  if (sq[0] & 4)
    for (int i = 0; i < men; ++i) sq[i] ^= 7;
  const int lead = t.leading_pawns;
  for (int a = 1; a < lead; ++a)
    for (int b = a + 1; b < lead; ++b)
      if (TABLES.twist[sq[a]] < TABLES.twist[sq[b]]) std::swap(sq[a], sq[b]);
  for (int i = 0; i < t.leading_pawns + t.other_pawns; ++i)
    if (rank_of(sq[i]) == 0 || rank_of(sq[i]) == 7) return false;
  std::uint64_t first = TABLES.pawn_index[lead - 1][TABLES.flap[sq[0]]];
  for (int i = lead - 1; i > 0; --i) first += TABLES.choose[lead - i][TABLES.twist[sq[i]]];
  index = first * part.factors[0];
  int i = lead;
  if (t.other_pawns > 0) {
    const int end = lead + t.other_pawns;
    for (int a = i; a < end; ++a)
      for (int b = a + 1; b < end; ++b)
        if (sq[a] > sq[b]) std::swap(sq[a], sq[b]);
    std::uint64_t s = 0;
    for (int m = i; m < end; ++m) {
      int below = 0;
      for (int k = 0; k < i; ++k) below += sq[k] < sq[m];
      s += TABLES.choose[m - i + 1][sq[m] - below - 8];
    }
    index += s * part.factors[lead];
    i = end;
  }
  index += groups_index(part, men, i, sq);
  return true;
}

// The part the position falls in and its index there.
bool locate(const syzygy_layout& t, const syzygy_lookup& raw, const syzygy_part*& part,
            std::uint64_t& index) {
  syzygy_lookup l = raw;
  int table_side;
  if (t.symmetric) {
    l.swapped = l.position->side != 0;
    table_side = 0;
  } else {
    table_side = l.position->side ^ (l.swapped ? 1 : 0);
  }
  if (table_side >= t.sides) table_side = 0;  // one-sided files: the caller checks the side
  int sq[SYZYGY_FORMAT_MEN];
  if (!t.pawns) {
    part = &t.parts[0][table_side];
    return fill_squares(*part, l, t.men, 0, 0, sq) && pieces_index(t, *part, sq, index);
  }
  const int flip = l.swapped ? 0x38 : 0;
  if (!fill_squares(t.parts[0][0], l, t.leading_pawns, 0, flip, sq)) return false;
  const int file = leading_file(sq, t.leading_pawns);
  part = &t.parts[file][table_side];
  return fill_squares(*part, l, t.men, t.leading_pawns, flip, sq) &&
         pawns_index(t, *part, sq, index);
}

constexpr int WDL_TO_MAP[5] = {1, 3, 0, 2, 0};
constexpr std::uint8_t PLIES_FLAG[5] = {DTZ_LOSS_PLIES, 0, 0, 0, DTZ_WIN_PLIES};

}  // namespace

bool syzygy_layout_read(const std::uint8_t* data, std::size_t size, bool dtz,
                        const syzygy_material& m, syzygy_layout& t) {
  if (size < HEADER_SIZE || m.men > SYZYGY_FORMAT_MEN || m.men < 2) return false;
  if (std::memcmp(data, dtz ? DTZ_MAGIC : WDL_MAGIC, 4) != 0) return false;
  const std::uint8_t header = data[4];
  t.dtz = dtz;
  t.men = m.men;
  t.symmetric = m.symmetric;
  t.pawns = (header & HEADER_PAWNS) != 0;
  if (t.pawns != (m.counts[0][PAWN_SLOT] + m.counts[1][PAWN_SLOT] > 0)) return false;
  const bool split = (header & HEADER_SPLIT) != 0;
  if (!dtz && !split && !m.symmetric) return false;
  t.sides = !dtz && split ? 2 : 1;
  t.files = t.pawns ? SYZYGY_PAWN_FILES : 1;
  const int lead = leading_colour(m);
  t.leading_pawns = m.counts[lead][PAWN_SLOT];
  t.other_pawns = m.counts[lead ^ 1][PAWN_SLOT];
  if (t.pawns && t.leading_pawns > LEADING_PAWNS_MAX) return false;
  int counts[16], unique = 0;
  code_counts(m, counts);
  for (int code = 0; code < 16; ++code) unique += counts[code] == 1;
  t.encoding = unique >= 3 ? 0 : 2;
  if (!t.pawns && unique < 2) return false;

  cursor in{data, size, HEADER_SIZE, true};
  std::uint64_t positions[SYZYGY_PAWN_FILES][2] = {};
  const int order_bytes = t.pawns && t.other_pawns > 0 ? 2 : 1;
  for (int f = 0; f < t.files; ++f) {
    if (!in.has(order_bytes + t.men)) return false;
    const std::uint8_t* bytes = in.here();
    for (int s = 0; s < t.sides; ++s) {
      const int shift = 4 * s;
      syzygy_part& part = t.parts[f][s];
      part = syzygy_part{};
      if (!read_men(bytes + order_bytes, shift, m, t, part)) return false;
      const int order = (bytes[0] >> shift) & 0x0F;
      const int order2 = order_bytes == 2 ? (bytes[1] >> shift) & 0x0F : NO_ORDER;
      positions[f][s] = set_factors(t, part, order, order2, f);
      if (positions[f][s] == 0) return false;
    }
    in.skip(order_bytes + t.men);
  }
  in.align(2);

  std::uint64_t sizes[SYZYGY_PAWN_FILES][2][3] = {};
  for (int f = 0; f < t.files; ++f) {
    for (int s = 0; s < t.sides; ++s) {
      if (!read_pairs(in, positions[f][s], t.parts[f][s].pairs, sizes[f][s],
                      t.parts[f][s].symbol_lengths))
        return false;
    }
  }
  t.maps = nullptr;
  if (dtz) read_maps(in, t);
  for (int section = 0; section < 2; ++section) {
    for (int f = 0; f < t.files; ++f) {
      for (int s = 0; s < t.sides; ++s) {
        if (!in.has(sizes[f][s][section])) return false;
        syzygy_pairs& d = t.parts[f][s].pairs;
        (section == 0 ? d.index_table : d.size_table) = in.here();
        in.skip(sizes[f][s][section]);
      }
    }
  }
  for (int f = 0; f < t.files; ++f) {
    for (int s = 0; s < t.sides; ++s) {
      syzygy_pairs& d = t.parts[f][s].pairs;
      if (d.constant) continue;
      in.align(DATA_ALIGNMENT);
      if (!in.has(sizes[f][s][2])) return false;
      d.blocks = in.here();
      in.skip(sizes[f][s][2]);
      d.blocks_end = in.here();
      // Every index entry names a block of the size table.
      const std::uint64_t indices = sizes[f][s][0] / 6;
      for (std::uint64_t i = 0; i < indices; ++i)
        if (le32(d.index_table + 6 * i) >= d.block_count) return false;
    }
  }
  return in.sound;
}

bool syzygy_layout_wdl(const syzygy_layout& t, const syzygy_lookup& l, int& value) {
  const syzygy_part* part;
  std::uint64_t index;
  int raw;
  if (!locate(t, l, part, index) || !pairs_value(part->pairs, index, raw) || raw > 4) return false;
  value = raw - 2;
  return true;
}

syzygy_dtz_result syzygy_layout_dtz(const syzygy_layout& t, const syzygy_lookup& l, int wdl,
                                    int& value) {
  if (wdl < -2 || wdl > 2) return DTZ_UNSOUND;
  const syzygy_part* part;
  std::uint64_t index;
  if (!locate(t, l, part, index)) return DTZ_UNSOUND;
  const std::uint8_t flags = part->pairs.flags;
  if (!t.symmetric) {
    const int table_side = l.position->side ^ (l.swapped ? 1 : 0);
    if ((flags & DTZ_BLACK_TO_MOVE) != table_side) return DTZ_OTHER_SIDE;
  }
  int raw;
  if (!pairs_value(part->pairs, index, raw)) return DTZ_UNSOUND;
  if (flags & DTZ_MAPPED) {
    const int map = WDL_TO_MAP[wdl + 2];
    if (raw >= part->map_lengths[map]) return DTZ_UNSOUND;
    const std::uint8_t* entry = t.maps + part->map_offsets[map];
    raw = (flags & DTZ_WIDE_MAP) ? le16(entry + 2 * raw) : entry[raw];
  }
  if (!(flags & PLIES_FLAG[wdl + 2]) || (wdl & 1)) raw *= 2;
  value = raw;
  return DTZ_FOUND;
}
