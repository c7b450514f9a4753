// The Syzygy table registry around the probing library (tbprobe.h): the tables found in the
// directories, keyed by the board's material key, and the library's WDL lookup of one table.
//
// The library loads a table lazily on its first lookup and takes no lock doing so, and one
// lookup may reach the tables of every material its captures lead to. So syzygy_init makes the
// library load every table it registered, under one lock, before any search runs: afterwards
// lookups from any number of threads only read the library's state.
#include "knowledge/syzygy_tables.h"

#include <tbprobe.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/keys.h"
#include "common/output.h"
#include "common/strings.h"
#include "knowledge/syzygy.h"
#include "platform/stderr_mute.h"

namespace {

constexpr int KINDS = 6;            // pawn, knight, bishop, rook, queen, king
constexpr int SIDE_MEN_MAX = 4;     // men besides the king on one side of a six-man table
constexpr int SIDE_COUNT = 126;     // sides of up to four men besides the king
constexpr int MAX_TABLES = 510;     // every material of three to six men
constexpr int KEY_SLOTS = 2048;     // open addressing, at most 2 * MAX_TABLES keys
constexpr int KEY_SLOT_SHIFT = 53;  // the top 11 bits of a key choose its first slot
constexpr int NAME_SIZE = 16;
constexpr int FILE_PATH_SIZE = SYZYGY_PATH_SIZE + NAME_SIZE + 8;
constexpr int MAX_DIRECTORIES = SYZYGY_PATH_SIZE / 2;
constexpr unsigned char TABLE_MAGIC[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr const char* KIND_LETTERS = " PNBRQK";  // by kind slot
constexpr int PRELOAD_ATTEMPTS = 100000;

// Usability of a registered table.
enum table_state : int {
  TABLE_READY,
  TABLE_MISSING,  // the library could not open it
  TABLE_CORRUPT,  // wrong magic bytes
  TABLE_DROPPED,  // reported once, never tried again
};

struct table_entry {
  char name[NAME_SIZE];  // "KQvKR"
  int men;
  int counts[2][KINDS + 1];  // [colour of the name's side][kind slot 1..6]
  std::atomic<int> state;
};

struct key_slot {
  hash_key key;
  int table;  // -1 for a free slot
};

// One side of a material: its men besides the king, strongest first (kind slots 5 queen .. 1
// pawn).
struct side_men {
  int count;
  int kinds[SIDE_MEN_MAX];
};

std::mutex init_lock;
table_entry tables[MAX_TABLES];
int table_count = 0;
key_slot key_slots[KEY_SLOTS];

// ---- table names ----

// Orders sides as the file names do: more men first, then the stronger men first.
bool side_not_weaker(const side_men& a, const side_men& b) {
  if (a.count != b.count) return a.count > b.count;
  for (int i = 0; i < a.count; ++i) {
    if (a.kinds[i] != b.kinds[i]) return a.kinds[i] > b.kinds[i];
  }
  return true;
}

// Every side of up to four men, kinds non-increasing; returns how many.
int all_sides(side_men* out) {
  int n = 0;
  out[n++] = side_men{0, {}};
  for (int i = 0; i < n; ++i) {
    const side_men s = out[i];
    if (s.count == SIDE_MEN_MAX) continue;
    const int top = s.count == 0 ? KINDS - 1 : s.kinds[s.count - 1];
    for (int kind = top; kind >= 1; --kind) {
      side_men t = s;
      t.kinds[t.count++] = kind;
      out[n++] = t;
    }
  }
  return n;
}

void write_side(char*& out, const side_men& s) {
  *out++ = 'K';
  for (int i = 0; i < s.count; ++i) *out++ = KIND_LETTERS[s.kinds[i]];
}

void name_table(table_entry& t, const side_men& strong, const side_men& weak) {
  char* out = t.name;
  write_side(out, strong);
  *out++ = 'v';
  write_side(out, weak);
  *out = '\0';
  t.men = 2 + strong.count + weak.count;
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k <= KINDS; ++k) t.counts[c][k] = 0;
    t.counts[c][KINDS] = 1;
  }
  for (int i = 0; i < strong.count; ++i) ++t.counts[0][strong.kinds[i]];
  for (int i = 0; i < weak.count; ++i) ++t.counts[1][weak.kinds[i]];
}

// ---- registry ----

key_slot* slot_of(hash_key key) {
  int i = static_cast<int>(key >> KEY_SLOT_SHIFT);
  while (key_slots[i].table >= 0 && key_slots[i].key != key) i = (i + 1) & (KEY_SLOTS - 1);
  return &key_slots[i];
}

void registry_clear() {
  for (key_slot& s : key_slots) s.table = -1;
  table_count = 0;
}

void register_key(hash_key key, int table) {
  key_slot* s = slot_of(key);
  s->key = key;
  s->table = table;
}

// Material key of the table's material, the name's first side white (or black when swapped).
hash_key table_key(const table_entry& t, bool swap) {
  int counts[16] = {};  // tb_material_key's layout: white kinds in 1..6, black in 9..14
  for (int k = 1; k <= KINDS; ++k) {
    counts[k] = t.counts[0][k];
    counts[8 + k] = t.counts[1][k];
  }
  return tb_material_key(counts, swap);
}

bool registered(const table_entry& t) { return slot_of(table_key(t, false))->table >= 0; }

void register_table(const table_entry& t, int state) {
  table_entry& entry = tables[table_count];
  std::memcpy(entry.name, t.name, sizeof entry.name);
  entry.men = t.men;
  std::memcpy(entry.counts, t.counts, sizeof entry.counts);
  entry.state.store(state, std::memory_order_relaxed);
  register_key(table_key(t, false), table_count);
  register_key(table_key(t, true), table_count);
  ++table_count;
}

// TABLE_READY when the file starts with the format's magic bytes; -1 when it cannot be opened.
int file_state(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return -1;
  unsigned char magic[sizeof TABLE_MAGIC];
  const bool whole = std::fread(magic, 1, sizeof magic, file) == sizeof magic;
  std::fclose(file);
  return whole && std::memcmp(magic, TABLE_MAGIC, sizeof magic) == 0 ? TABLE_READY : TABLE_CORRUPT;
}

// Registers the tables found in one directory that no earlier directory supplied.
void register_directory(const char* dir, const side_men* sides, int side_count) {
  for (int s = 0; s < side_count; ++s) {
    for (int w = 0; w < side_count; ++w) {
      const int men = 2 + sides[s].count + sides[w].count;
      if (men < 3 || men > SYZYGY_MAX_MEN || !side_not_weaker(sides[s], sides[w])) continue;
      table_entry t;
      name_table(t, sides[s], sides[w]);
      if (registered(t)) continue;
      char path[FILE_PATH_SIZE];
      std::snprintf(path, sizeof path, "%s/%s.rtbw", dir, t.name);
      const int state = file_state(path);
      if (state >= 0) register_table(t, state);
    }
  }
}

// Splits the list at ";" in place; empty entries are skipped.
int split_directories(char* list, char** dirs) {
  int n = 0;
  char* p = list;
  while (*p != '\0' && n < MAX_DIRECTORIES) {
    char* end = std::strchr(p, ';');
    if (end != nullptr) *end = '\0';
    if (*p != '\0') dirs[n++] = p;
    if (end == nullptr) break;
    p = end + 1;
  }
  return n;
}

// ---- loading every table once ----

struct placement {
  std::uint64_t by_colour[2];
  std::uint64_t by_kind[KINDS + 1];
};

std::uint64_t attacks_of(int kind, unsigned sq, bool white, std::uint64_t occupied) {
  switch (kind) {
    case 1:
      return tb_pawn_attacks(sq, white);
    case 2:
      return tb_knight_attacks(sq);
    case 3:
      return tb_bishop_attacks(sq, occupied);
    case 4:
      return tb_rook_attacks(sq, occupied);
    case 5:
      return tb_queen_attacks(sq, occupied);
    default:
      return tb_king_attacks(sq);
  }
}

// No man attacks an enemy man: legal with either side to move, no capture and no check.
bool quiet_placement(const placement& p, const int* kinds, const unsigned* squares, int men) {
  const std::uint64_t occupied = p.by_colour[0] | p.by_colour[1];
  for (int i = 0; i < men; ++i) {
    const int c = (p.by_colour[0] >> squares[i]) & 1 ? 0 : 1;
    if (attacks_of(kinds[i], squares[i], c == 0, occupied) & p.by_colour[c ^ 1]) return false;
  }
  return true;
}

std::uint64_t next_random(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// A quiet placement of the table's men, the name's first side white; the first pawn on the
// given file (0..3) when the table has pawns. False if none was found.
bool find_placement(const table_entry& t, int pawn_file, placement& p) {
  int kinds[SYZYGY_MAX_MEN], colours[SYZYGY_MAX_MEN];
  int men = 0;
  for (int c = 0; c < 2; ++c) {
    for (int k = KINDS; k >= 1; --k) {
      for (int n = 0; n < t.counts[c][k]; ++n) {
        kinds[men] = k;
        colours[men++] = c;
      }
    }
  }
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int attempt = 0; attempt < PRELOAD_ATTEMPTS; ++attempt) {
    p = placement{};
    unsigned squares[SYZYGY_MAX_MEN];
    bool first_pawn = true;
    bool placed = true;
    for (int i = 0; i < men && placed; ++i) {
      unsigned sq = static_cast<unsigned>(next_random(state) % 64);
      if (kinds[i] == 1) {
        sq = 8 + sq % 48;  // ranks 2..7
        if (first_pawn) sq = (sq & ~7u) | static_cast<unsigned>(pawn_file);
        first_pawn = false;
      }
      const std::uint64_t bit = 1ULL << sq;
      placed = ((p.by_colour[0] | p.by_colour[1]) & bit) == 0;
      squares[i] = sq;
      p.by_colour[colours[i]] |= bit;
      p.by_kind[kinds[i]] |= bit;
    }
    if (placed && quiet_placement(p, kinds, squares, men)) return true;
  }
  return false;
}

unsigned library_probe(const placement& p, bool white_to_move) {
  return tb_probe_wdl(p.by_colour[0], p.by_colour[1], p.by_kind[6], p.by_kind[5], p.by_kind[4],
                      p.by_kind[3], p.by_kind[2], p.by_kind[1], 0, 0, 0, white_to_move);
}

// Makes the library load the table now; TABLE_MISSING when it cannot use it.
int load_table(const table_entry& t) {
  const bool pawns = t.counts[0][1] + t.counts[1][1] > 0;
  const int files = pawns ? 4 : 1;  // a pawn table keeps one part per file of its first pawn
  int state = TABLE_READY;
  for (int f = 0; f < files; ++f) {
    placement p;
    if (!find_placement(t, f, p)) return TABLE_MISSING;  // never loaded, so never used
    for (const bool white : {true, false}) {
      if (library_probe(p, white) == TB_RESULT_FAILED) state = TABLE_MISSING;
    }
  }
  return state;
}

void load_every_table() {
  for (int i = 0; i < table_count; ++i) {
    table_entry& t = tables[i];
    // Corrupt tables are handed to the library too, so that it settles them now as well.
    const int state = load_table(t);
    if (t.state.load(std::memory_order_relaxed) == TABLE_READY)
      t.state.store(state, std::memory_order_relaxed);
  }
}

// The library's own directory list is ":"-separated.
void library_path(char* const* dirs, int count, char* out, int size) {
  int used = 0;
  out[0] = '\0';
  for (int i = 0; i < count; ++i) {
    used += std::snprintf(out + used, static_cast<std::size_t>(size - used), "%s%s",
                          i > 0 ? ":" : "", dirs[i]);
    if (used >= size) break;
  }
}

// ---- lookup ----

// Prints the reason the first time a registered table turns out unusable.
void report_unusable(table_entry& t) {
  int state = t.state.load(std::memory_order_relaxed);
  while (state != TABLE_DROPPED) {
    if (t.state.compare_exchange_weak(state, TABLE_DROPPED, std::memory_order_relaxed)) {
      if (state == TABLE_CORRUPT) {
        uci_send("Corrupted table.");
      } else {
        uci_send("Could not find %s.rtbw", t.name);
      }
      return;
    }
  }
}

std::uint64_t side_set(const syzygy_position& p, int kind) {
  return p.piece_sets[0][kind] | p.piece_sets[1][kind];
}

std::uint64_t colour_set(const syzygy_position& p, int c) {
  std::uint64_t set = 0;
  for (int k = 1; k <= KINDS; ++k) set |= p.piece_sets[c][k];
  return set;
}

}  // namespace

void syzygy_tables_clear() { registry_clear(); }

int syzygy_init(const char* directories) {
  const std::lock_guard<std::mutex> guard(init_lock);
  registry_clear();
  char list[SYZYGY_PATH_SIZE];
  std::snprintf(list, sizeof list, "%s", directories);
  char* dirs[MAX_DIRECTORIES];
  const int dir_count = split_directories(list, dirs);

  side_men sides[SIDE_COUNT];
  const int side_count = all_sides(sides);
  for (int i = 0; i < dir_count; ++i) register_directory(dirs[i], sides, side_count);
  int men = 0;
  for (int i = 0; i < table_count; ++i) men = tables[i].men > men ? tables[i].men : men;
  // The library frees its earlier tables itself (an empty list too), printing false alarms
  // about it, and so it reports on the files it cannot use: the engine speaks for both at first
  // use.
  char library_list[SYZYGY_PATH_SIZE];
  library_path(dirs, dir_count, library_list, sizeof library_list);
  const int saved = stderr_mute();
  tb_init(library_list);
  load_every_table();
  stderr_restore(saved);
  uci_send("info string Found %d tablebases with up to %d-man.", table_count, men);
  return men;
}

bool syzygy_table_probe(const syzygy_position& p, int& value) {
  const key_slot* slot = slot_of(p.material_key);
  if (slot->table < 0) return false;
  table_entry& t = tables[slot->table];
  if (t.state.load(std::memory_order_relaxed) != TABLE_READY) {
    report_unusable(t);
    return false;
  }
  const unsigned result = tb_probe_wdl(colour_set(p, WHITE), colour_set(p, BLACK), side_set(p, 6),
                                       side_set(p, 5), side_set(p, 4), side_set(p, 3),
                                       side_set(p, 2), side_set(p, 1), 0, 0, 0, p.side == WHITE);
  if (result == TB_RESULT_FAILED) return false;
  value = static_cast<int>(result) - TB_DRAW;
  return true;
}

// The library's root probe tells the distance of the position itself. It is not thread-safe
// and loads DTZ tables on first use: only the root calls it, before the search's threads run.
int syzygy_probe_dtz(board& b, bool& success) {
  success = false;
  if (b.man_count > syzygy_largest() || b.castle_flags != 0) return 0;
  if (b.man_count == 2) {
    success = true;
    return 0;
  }
  const syzygy_position p = syzygy_position_of(b);
  const key_slot* slot = slot_of(p.material_key);
  if (slot->table < 0 || tables[slot->table].state.load(std::memory_order_relaxed) != TABLE_READY)
    return 0;
  const unsigned ep = b.ep_square != NO_SQUARE ? static_cast<unsigned>(index64_of[b.ep_square]) : 0;
  const int saved = stderr_mute();
  const unsigned result = tb_probe_root(
      colour_set(p, WHITE), colour_set(p, BLACK), side_set(p, 6), side_set(p, 5), side_set(p, 4),
      side_set(p, 3), side_set(p, 2), side_set(p, 1), 0, 0, ep, p.side == WHITE, nullptr);
  stderr_restore(saved);
  if (result == TB_RESULT_FAILED) return 0;
  success = true;
  if (result == TB_RESULT_CHECKMATE) return -1;
  if (result == TB_RESULT_STALEMATE) return 0;
  const int wdl = static_cast<int>(TB_GET_WDL(result)) - TB_DRAW;
  const int dtz = static_cast<int>(TB_GET_DTZ(result));
  return wdl > 0 ? dtz : wdl < 0 ? -dtz : 0;
}
