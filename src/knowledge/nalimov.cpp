#include "knowledge/nalimov.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "common/alloc.h"
#include "common/options.h"
#include "common/output.h"
#include "common/strings.h"
#include "knowledge/egtb_interface.h"
#include "platform/dynlib.h"
#include "platform/memory.h"

namespace {

#if defined(_WIN32)
// The pointer size tells a 64-bit build from a 32-bit one, and a process can load just a library
// of its own width.
constexpr const char* LIBRARY_NAME = sizeof(void*) == 8 ? "egtb64.dll" : "egtb32.dll";
#else
constexpr const char* LIBRARY_NAME = sizeof(void*) == 8 ? "libegtb64.so" : "libegtb32.so";
#endif

constexpr std::size_t BYTES_PER_MEGABYTE = 1048576;
// One step in the stored value is two plies: 32766 becomes 29999 and 32765 becomes 29997.
constexpr int WIN_OFFSET = 35533;   // a stored win v becomes 2v - 35533 (32766 -> 29999)
constexpr int LOSS_OFFSET = 35532;  // a stored loss v becomes 2v + 35532 (-32766 -> -30000)

struct library_entries {
  egtb_find_table find_table;
  egtb_close_files close_files;
  egtb_set_cache set_cache;
  egtb_registered registered;
  egtb_index_for index_for;
  egtb_read_table read_table;
  egtb_map_table map_table;
  egtb_probe_table probe_table;
  egtb_initialize initialize;
};

// The bound library: its entry points, the largest tables on its path (men, 0 for none), the
// directory list it was handed (it may keep the pointer, so the list lives until the next one),
// the text in force ("<empty>" included), the cache it was given, and the probes made and
// answered since the counts were last reset.
struct bound_library {
  library_entries entries;
  bool loaded;
  int largest;
  char* handed_path;
  char* path_text;
  void* cache;
  std::size_t cache_size;
  std::atomic<long long> probes;
  std::atomic<long long> hits;
};
bound_library egtb = {{}, false, 0, nullptr, nullptr, nullptr, NALIMOV_INITIAL_CACHE_BYTES, 0, 0};

// Looks the export up; the first missing one, in the binding order, ends the process.
template <typename entry>
void bind_entry(library_handle library, const char* name, entry& slot) {
  slot = reinterpret_cast<entry>(library_symbol(library, name));
  if (slot == nullptr) fatal_error("tb_init(): %s() not found\n", name);
}

// The queen test comes first and compares the full mask, so a piece with all those bits is not
// taken for a rook or bishop. Anything unmatched counts as a pawn, so kings must be kept out.
constexpr int kind_of(piece p) {
  if ((p & QUEEN_FLAGS) == QUEEN_FLAGS) return 4;
  if ((p & ROOK_FLAG) != 0) return 3;
  if ((p & BISHOP_FLAG) != 0) return 2;
  if ((p & KNIGHT_FLAG) != 0) return 1;
  return 0;
}

// One man into the counters and the colour's square list; false when its kind already fills
// every slot it has (no table can describe such material through these lists).
bool place_man(const board& b, square sq, colour c, int* counters, int* squares) {
  const int kind = kind_of(b.squares[sq]);
  int& count = counters[c * EGTB_KINDS + kind];
  if (count == EGTB_SLOTS_PER_KIND) return false;
  // Each kind owns three neighbouring slots. A colour's second rook (kind 3, count 1) goes to slot
  // 3 * 3 + 1 = 10; its counter is 3 for White and 8 for Black.
  squares[EGTB_SLOTS_PER_KIND * kind + count] = index64_of[sq];
  ++count;
  return true;
}

// Pieces after the king, then pawns, in list order; the king in the last slot.
bool fill_colour(const board& b, colour c, int* counters, int* squares) {
  for (const int* list = b.piece_list[c] + 1; *list != 0; ++list)
    if (!place_man(b, *list, c, counters, squares)) return false;
  for (const int* list = b.pawn_list[c]; *list != 0; ++list)
    if (!place_man(b, *list, c, counters, squares)) return false;
  // The king heads its piece list, which is why the loop above starts one further on; it has a
  // slot but no counter.
  squares[EGTB_KING_SLOT] = index64_of[b.piece_list[c][0]];
  return true;
}

int score_of_stored(int v) {
  if (v > 0) return 2 * v - WIN_OFFSET;
  if (v < 0) return 2 * v + LOSS_OFFSET;
  return 0;
}

}  // namespace

void tb_init() { nalimov_bind(LIBRARY_NAME); }

bool nalimov_bind(const char* library_name) {
  library_handle library = library_open(library_name);
  if (library == nullptr) return false;
  uci_send("egtb library loaded");
  library_entries found{};
  bind_entry(library, "IDescFindFromCounters", found.find_table);
  bind_entry(library, "VTbCloseFiles", found.close_files);
  bind_entry(library, "FTbSetCacheSize", found.set_cache);
  bind_entry(library, "FRegisteredFun", found.registered);
  bind_entry(library, "PfnIndCalcFun", found.index_for);
  bind_entry(library, "FReadTableToMemory", found.read_table);
  bind_entry(library, "FMapTableToMemory", found.map_table);
  bind_entry(library, "L_TbtProbeTable", found.probe_table);
  bind_entry(library, "IInitializeTb", found.initialize);
  egtb.entries = found;
  egtb.loaded = true;
  return true;
}

bool nalimov_loaded() { return egtb.loaded; }
int nalimov_largest() { return egtb.largest; }

bool egtb_path(const char* path) {
  if (!egtb.loaded) return true;
  if (string_holds_only_blanks(path)) {
    uci_send("info string egtb_path(): missing argument");
    return false;
  }
  string_replace_copy(&egtb.path_text, path);
  if (string_equal_nocase(path, "<empty>")) {
    egtb.largest = 0;
    return true;
  }
  char* handed = nullptr;
  string_replace_copy(&handed, path);
  egtb.largest = egtb.entries.initialize(handed);
  my_free(egtb.handed_path);  // the library has let go of the old list now
  egtb.handed_path = handed;
  return true;
}

const char* nalimov_path_text() { return egtb.path_text != nullptr ? egtb.path_text : "<empty>"; }

void nalimov_cache_alloc(int megabytes) {
  if (!egtb.loaded) return;
  const std::size_t size = static_cast<std::size_t>(megabytes) * BYTES_PER_MEGABYTE;
  // The new cache first: refused, the library keeps the old one.
  errno = 0;
  void* cache = large_block_alloc(size);
  if (cache == nullptr) {
    uci_send("info string my_malloc(): malloc(): %s", std::strerror(errno != 0 ? errno : ENOMEM));
    return;
  }
  egtb.entries.set_cache(cache, static_cast<unsigned int>(size));
  large_block_free(egtb.cache);
  egtb.cache = cache;
  egtb.cache_size = size;
}

void nalimov_prepare() {
  nalimov_cache_alloc(option_int(option_id::nalimov_cache));
  const char* path = option_text(option_id::nalimov_path);
  if (!string_names_nothing(path)) egtb_path(path);
}

bool nalimov_probe(const board& b, int& score) {
  if (!egtb.loaded || egtb.largest == 0) return false;
  egtb.probes.fetch_add(1, std::memory_order_relaxed);
  int counters[EGTB_COUNTERS] = {};
  int squares[COLOURS][EGTB_SQUARE_SLOTS] = {};
  if (!fill_colour(b, WHITE, counters, squares[WHITE])) return false;
  if (!fill_colour(b, BLACK, counters, squares[BLACK])) return false;

  int table = egtb.entries.find_table(counters);
  if (table == 0) return false;
  int side = b.side_to_move;
  int* first = squares[WHITE];
  int* second = squares[BLACK];
  int invert = 0;
  if (table < 0) {
    // The table holds the colours exchanged: hand it the position seen from the other side.
    table = -table;
    side ^= 1;
    first = squares[BLACK];
    second = squares[WHITE];
    invert = 1;
  }
  if (egtb.entries.registered(table, side) == 0) return false;
  const int en_passant = b.ep_square != NO_SQUARE ? index64_of[b.ep_square] : EGTB_NO_EN_PASSANT;
  const egtb_index_function index_of = egtb.entries.index_for(table, side);
  if (index_of == nullptr) return false;
  const int v = egtb.entries.probe_table(table, side, index_of(first, second, en_passant, invert));
  if (v == EGTB_NO_ANSWER) return false;
  egtb.hits.fetch_add(1, std::memory_order_relaxed);
  score = score_of_stored(v);
  return true;
}

long long nalimov_probe_count() { return egtb.probes.load(std::memory_order_relaxed); }
long long nalimov_hit_count() { return egtb.hits.load(std::memory_order_relaxed); }

void nalimov_counters_reset() {
  egtb.probes.store(0, std::memory_order_relaxed);
  egtb.hits.store(0, std::memory_order_relaxed);
}
