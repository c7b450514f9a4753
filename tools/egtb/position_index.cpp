/*
 * Packs a tablebase position into 64 bits and unpacks it again. Encoding walks both square lists
 * once and stores the two kings, the flags and one entry for each other man that is not on square
 * 0; decoding starts from an all-zero position and fills in what was stored. Both directions share
 * the shift constants, so a change of layout has to suit both. The index does not carry the
 * material, so the decoder takes it as an argument and checks each entry against it.
 */
#include "position_index.h"

namespace {

constexpr int SQUARE_BITS = 6;
constexpr std::uint64_t SQUARE_MASK = 63;
constexpr int EN_PASSANT_BITS = 7;
constexpr std::uint64_t EN_PASSANT_MASK = 127;
constexpr int COUNT_BITS = 2;
constexpr int SLOT_BITS = 5;  // list * 15 + slot
constexpr int PIECE_SLOTS = EGTB_KING_SLOT;
constexpr int ENTRY_BITS = SLOT_BITS + SQUARE_BITS;

constexpr int INVERT_SHIFT = EN_PASSANT_BITS;
constexpr int KINGS_SHIFT = INVERT_SHIFT + 1;
constexpr int COUNT_SHIFT = KINGS_SHIFT + 2 * SQUARE_BITS;
constexpr int ENTRIES_SHIFT = COUNT_SHIFT + COUNT_BITS;
// The fields end at bit 22 + 3 * 11 = 55. The clear bits above keep every encoded index different
// from INDEX_UNUSABLE, provided EGTB_NO_EN_PASSANT fits in seven bits.
static_assert(ENTRIES_SHIFT + MAX_MEN_BESIDE_KINGS * ENTRY_BITS <= 64);

bool on_board(int sq) { return sq >= 0 && sq < 64; }

std::uint64_t field(std::uint64_t index, int shift, std::uint64_t mask) {
  return (index >> shift) & mask;
}

}  // namespace

std::uint64_t position_index_encode(const int* first, const int* second, int en_passant,
                                    int invert) {
  const int* lists[2] = {first, second};
  if (!on_board(first[EGTB_KING_SLOT]) || !on_board(second[EGTB_KING_SLOT])) return INDEX_UNUSABLE;
  if (en_passant != EGTB_NO_EN_PASSANT && !on_board(en_passant)) return INDEX_UNUSABLE;
  std::uint64_t index = static_cast<std::uint64_t>(en_passant) |
                        static_cast<std::uint64_t>(invert != 0) << INVERT_SHIFT |
                        static_cast<std::uint64_t>(first[EGTB_KING_SLOT]) << KINGS_SHIFT |
                        static_cast<std::uint64_t>(second[EGTB_KING_SLOT])
                            << (KINGS_SHIFT + SQUARE_BITS);
  int entries = 0;
  for (int list = 0; list < 2; ++list) {
    for (int slot = 0; slot < PIECE_SLOTS; ++slot) {
      const int sq = lists[list][slot];
      if (sq == 0) continue;  // no man, or a man on a1
      if (!on_board(sq) || entries == MAX_MEN_BESIDE_KINGS) return INDEX_UNUSABLE;
      // Slot 3 of the second list with a man on square 28 gives code 15 + 3 = 18 and entry 18 * 64
      // + 28 = 1180.
      const std::uint64_t entry = static_cast<std::uint64_t>(list * PIECE_SLOTS + slot)
                                      << SQUARE_BITS |
                                  static_cast<std::uint64_t>(sq);
      index |= entry << (ENTRIES_SHIFT + entries * ENTRY_BITS);
      ++entries;
    }
  }
  return index | static_cast<std::uint64_t>(entries) << COUNT_SHIFT;
}

bool position_index_decode(std::uint64_t index, const material& m, listed_position& out) {
  if (index == INDEX_UNUSABLE) return false;
  // The zero fill is what places men without an entry on square 0. A later false return leaves out
  // partly filled.
  out = {};
  out.en_passant = static_cast<int>(field(index, 0, EN_PASSANT_MASK));
  if (out.en_passant != EGTB_NO_EN_PASSANT && !on_board(out.en_passant)) return false;
  out.invert = static_cast<int>(field(index, INVERT_SHIFT, 1));
  out.squares[0][EGTB_KING_SLOT] = static_cast<int>(field(index, KINGS_SHIFT, SQUARE_MASK));
  out.squares[1][EGTB_KING_SLOT] =
      static_cast<int>(field(index, KINGS_SHIFT + SQUARE_BITS, SQUARE_MASK));
  const int entries = static_cast<int>(field(index, COUNT_SHIFT, (1u << COUNT_BITS) - 1));
  for (int e = 0; e < entries; ++e) {
    const std::uint64_t entry =
        field(index, ENTRIES_SHIFT + e * ENTRY_BITS, (1u << ENTRY_BITS) - 1);
    const int code = static_cast<int>(entry >> SQUARE_BITS);
    const int list = code / PIECE_SLOTS;
    const int slot = code % PIECE_SLOTS;
    const int kind = slot / EGTB_SLOTS_PER_KIND;
    // A listed square must belong to a man of the material.
    if (list > 1 || slot % EGTB_SLOTS_PER_KIND >= m.counts[list * EGTB_KINDS + kind]) return false;
    out.squares[list][slot] = static_cast<int>(entry & SQUARE_MASK);
  }
  return true;
}
