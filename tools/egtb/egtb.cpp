// A Nalimov-style tablebase access library answering from Gaviota tables. The engine names a
// table by the material, hands the squares through an index, and reads back one value per
// position: 0 a draw, a positive value a win for the side to move and a negative one a loss, the
// magnitude growing as the mate comes closer, so that the engine's conversion (2v - 35533 for a
// win, 2v + 35532 for a loss) gives 30000 - n for a mate in n plies.
#include <dlfcn.h>
#include <gtb-probe.h>

#include <cstddef>
#include <cstdint>

#include "knowledge/egtb_interface.h"
#include "position_index.h"
#include "table_set.h"

#define EGTB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::size_t DEFAULT_CACHE_BYTES = 8388608;
constexpr int WDL_SHARE = 32;  // 128ths of the cache for win/draw/loss data; the rest is distances
constexpr int WIN_BASE = 65533;   // a win in n plies (n odd) is stored as (65533 - n) / 2
constexpr int LOSS_BASE = 65532;  // a loss in n plies (n even) as -(65532 - n) / 2
constexpr int MEN_PER_SIDE = 1 + MAX_MEN_BESIDE_KINGS;

table_set tables;
const char** gaviota_paths = nullptr;
std::size_t cache_bytes = DEFAULT_CACHE_BYTES;

bool valid_table(int table, int side) {
  return table >= 1 && table <= tables.table_count && (side == 0 || side == 1);
}

void gaviota_close() {
  if (tb_is_initialized()) {
    tbcache_done();
    tb_done();
  }
  if (gaviota_paths != nullptr) gaviota_paths = tbpaths_done(gaviota_paths);
}

using gaviota_init_function = decltype(&tb_init);

// Gaviota's tb_init taken from its own library: the engine also carries the Syzygy probing
// library, whose C function of that name comes first in the process's global symbol scope.
gaviota_init_function gaviota_init() {
  static gaviota_init_function init = nullptr;
  if (init != nullptr) return init;
  Dl_info where;
  if (dladdr(reinterpret_cast<void*>(&tbpaths_init), &where) != 0) {
    void* library = dlopen(where.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (library != nullptr) {
      init = reinterpret_cast<gaviota_init_function>(dlsym(library, "tb_init"));
      dlclose(library);  // still loaded: this library depends on it
    }
  }
  if (init == nullptr) init = &tb_init;
  return init;
}

void gaviota_open() {
  gaviota_paths = tbpaths_init();
  for (int d = 0; d < tables.directory_count; ++d)
    gaviota_paths = tbpaths_add(gaviota_paths, tables.directories[d]);
  constexpr int QUIET = 0;
  gaviota_init()(QUIET, tables.scheme, gaviota_paths);
  tbcache_init(cache_bytes, WDL_SHARE);
}

// One side's men in Gaviota's form (king first), ending with tb_NOSQUARE / tb_NOPIECE.
void gaviota_side(const int* squares, const int* counts, unsigned* out_squares,
                  unsigned char* out_pieces) {
  int n = 0;
  out_squares[n] = static_cast<unsigned>(squares[EGTB_KING_SLOT]);
  out_pieces[n++] = tb_KING;
  for (int kind = 0; kind < EGTB_KINDS; ++kind) {
    for (int i = 0; i < counts[kind]; ++i) {
      out_squares[n] = static_cast<unsigned>(squares[EGTB_SLOTS_PER_KIND * kind + i]);
      out_pieces[n++] = static_cast<unsigned char>(tb_PAWN + kind);
    }
  }
  out_squares[n] = tb_NOSQUARE;
  out_pieces[n] = tb_NOPIECE;
}

// No two men on one square.
bool squares_distinct(const unsigned* white, const unsigned* black) {
  std::uint64_t seen = 0;
  const unsigned* lists[2] = {white, black};
  for (const unsigned* list : lists) {
    for (; *list != tb_NOSQUARE; ++list) {
      const std::uint64_t bit = std::uint64_t{1} << *list;
      if ((seen & bit) != 0) return false;
      seen |= bit;
    }
  }
  return true;
}

int stored_value(unsigned info, unsigned plies, unsigned side) {
  if (info == tb_DRAW) return 0;
  if (info != tb_WMATE && info != tb_BMATE) return EGTB_NO_ANSWER;
  const unsigned winner = info == tb_WMATE ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE;
  const int n = static_cast<int>(plies);
  return winner == side ? (WIN_BASE - n) / 2 : -(LOSS_BASE - n) / 2;
}

std::uint64_t index_of_lists(int* first, int* second, int en_passant, int invert) {
  return position_index_encode(first, second, en_passant, invert);
}

}  // namespace

EGTB_EXPORT int IInitializeTb(char* directories) {
  gaviota_close();
  table_set_scan(tables, directories != nullptr ? directories : "");
  if (tables.table_count > 0) gaviota_open();
  return table_set_largest_men(tables);
}

EGTB_EXPORT int FTbSetCacheSize(void*, unsigned int bytes) {
  // Gaviota keeps a cache of its own: it gets the size, the engine's block stays unused.
  cache_bytes = bytes;
  if (tb_is_initialized()) tbcache_restart(cache_bytes, WDL_SHARE);
  return 1;
}

EGTB_EXPORT int IDescFindFromCounters(int* counters) {
  material m;
  for (int i = 0; i < EGTB_COUNTERS; ++i) m.counts[i] = counters[i];
  const int as_they_stand = table_set_find(tables, m);
  if (as_they_stand != 0) return as_they_stand;
  return -table_set_find(tables, material_swapped(m));
}

EGTB_EXPORT int FRegisteredFun(int table, int side) { return valid_table(table, side) ? 1 : 0; }

EGTB_EXPORT egtb_index_function PfnIndCalcFun(int table, int side) {
  return valid_table(table, side) ? index_of_lists : nullptr;
}

EGTB_EXPORT int L_TbtProbeTable(int table, int side, std::uint64_t index) {
  if (!valid_table(table, side)) return EGTB_NO_ANSWER;
  const material& m = tables.tables[table - 1];
  listed_position p;
  if (!position_index_decode(index, m, p)) return EGTB_NO_ANSWER;
  // The first list is the table's first side; with invert set that side is Black.
  const int white = p.invert ? 1 : 0;
  const unsigned side_to_move = static_cast<unsigned>(p.invert ? side ^ 1 : side);
  unsigned squares[2][MEN_PER_SIDE + 1];
  unsigned char pieces[2][MEN_PER_SIDE + 1];
  gaviota_side(p.squares[white], m.counts + white * EGTB_KINDS, squares[0], pieces[0]);
  gaviota_side(p.squares[white ^ 1], m.counts + (white ^ 1) * EGTB_KINDS, squares[1], pieces[1]);
  if (!squares_distinct(squares[0], squares[1])) return EGTB_NO_ANSWER;
  unsigned en_passant = tb_NOSQUARE;
  if (p.en_passant != EGTB_NO_EN_PASSANT) en_passant = static_cast<unsigned>(p.en_passant);
  unsigned info = tb_UNKNOWN;
  unsigned plies = 0;
  if (!tb_probe_hard(side_to_move, en_passant, tb_NOCASTLE, squares[0], squares[1], pieces[0],
                     pieces[1], &info, &plies))
    return EGTB_NO_ANSWER;
  return stored_value(info, plies, side_to_move);
}

EGTB_EXPORT void VTbCloseFiles() {
  gaviota_close();
  tables.table_count = 0;
}

// Gaviota reads and caches the files itself: nothing is preloaded.
EGTB_EXPORT int FReadTableToMemory(int, int, unsigned char*) { return 0; }
EGTB_EXPORT int FMapTableToMemory(int, int) { return 0; }
