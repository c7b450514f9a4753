// The Syzygy table registry: the tables found in the directories, keyed by the board's material
// key, each file mapped on its first lookup. Loading takes one lock and checks again under it;
// a lookup of a loaded table only reads (its state is published with release and acquire).
#include "knowledge/syzygy_tables.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "board/keys.h"
#include "common/alloc.h"
#include "common/output.h"
#include "common/strings.h"
#include "knowledge/syzygy.h"
#include "knowledge/syzygy_decode.h"
#include "platform/file_map.h"
#include "platform/file_open.h"

namespace {

constexpr int KINDS = 6;            // pawn, knight, bishop, rook, queen, king
constexpr int SIDE_MEN_MAX = 4;     // men besides the king on one side of a six-man table
constexpr int SIDE_COUNT = 126;     // sides of up to four men besides the king
constexpr int MAX_TABLES = 510;     // every material of three to six men
constexpr int KEY_SLOTS = 2048;     // open addressing, at most 2 * MAX_TABLES keys
constexpr int KEY_SLOT_SHIFT = 53;  // the top 11 bits of a key choose its first slot
constexpr int NAME_SIZE = 16;
constexpr int EXTENSION_SIZE = 6;                // ".rtbw" and its terminating zero
constexpr const char* KIND_LETTERS = " PNBRQK";  // by kind slot
constexpr const char* EXTENSIONS[2] = {".rtbw", ".rtbz"};

// A table file's usability; only the loading thread leaves FILE_UNTRIED, under the lock.
enum file_state : int { FILE_UNTRIED, FILE_READY, FILE_UNUSABLE };

struct table_file {
  std::atomic<int> state;
  mapped_file map;
  std::unique_ptr<syzygy_layout> layout;
};

struct table_entry {
  char name[NAME_SIZE];  // "KQvKR"
  int men;
  int counts[2][KINDS + 1];  // [colour of the name's side][kind slot 1..6]
  hash_key key;              // the name's first side white
  int directory;             // where its WDL file was found
  table_file files[2];       // WDL, DTZ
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

// The tables registered, their keys, and the directories they were found in. Registration and
// loading hold the lock; a lookup finds its table without it.
struct table_registry {
  std::mutex load_lock;
  table_entry tables[MAX_TABLES];
  int table_count = 0;
  key_slot key_slots[KEY_SLOTS];
  // The directory list of the last registration, split in place, and room for the path of any
  // table file in it; all guarded by load_lock.
  char* directory_text = nullptr;
  char** directories = nullptr;
  int directory_count = 0;
  char* file_path = nullptr;
  std::size_t file_path_size = 0;
};
table_registry registry;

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
  while (registry.key_slots[i].table >= 0 && registry.key_slots[i].key != key)
    i = (i + 1) & (KEY_SLOTS - 1);
  return &registry.key_slots[i];
}

void registry_clear() {
  for (int i = 0; i < registry.table_count; ++i) {
    for (table_file& f : registry.tables[i].files) {
      file_map_close(f.map);
      f.layout.reset();
      f.state.store(FILE_UNTRIED, std::memory_order_relaxed);
    }
  }
  for (key_slot& s : registry.key_slots) s.table = -1;
  registry.table_count = 0;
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

void register_table(const table_entry& t, int directory) {
  table_entry& entry = registry.tables[registry.table_count];
  std::memcpy(entry.name, t.name, sizeof entry.name);
  entry.men = t.men;
  std::memcpy(entry.counts, t.counts, sizeof entry.counts);
  entry.key = table_key(t, false);
  entry.directory = directory;
  register_key(entry.key, registry.table_count);
  register_key(table_key(t, true), registry.table_count);
  ++registry.table_count;
}

const char* table_path(int dir, const char* name, const char* extension) {
  std::snprintf(registry.file_path, registry.file_path_size, "%s/%s%s", registry.directories[dir],
                name, extension);
  return registry.file_path;
}

// Asked of the system without opening the file: a FIFO of a table's name would block the open.
bool file_exists(int dir, const char* name, const char* extension) {
  return file_is_regular(table_path(dir, name, extension));
}

// Registers the tables found in one directory that no earlier directory supplied; a material's
// file may name either side first.
void register_directory(int dir, const side_men* sides, int side_count) {
  for (int s = 0; s < side_count; ++s) {
    for (int w = 0; w < side_count; ++w) {
      const int men = 2 + sides[s].count + sides[w].count;
      if (men < 3 || men > SYZYGY_MAX_MEN || !side_not_weaker(sides[s], sides[w])) continue;
      table_entry t;
      name_table(t, sides[s], sides[w]);
      if (registered(t)) continue;
      bool found = file_exists(dir, t.name, EXTENSIONS[0]);
      if (!found && s != w) {
        name_table(t, sides[w], sides[s]);
        found = file_exists(dir, t.name, EXTENSIONS[0]);
      }
      if (found) register_table(t, dir);
    }
  }
}

// Splits the list at ";" in place, skipping empty entries, and makes room for the path of any
// table file under the longest directory.
void split_directories(const char* list) {
  string_replace_copy(&registry.directory_text, list);
  int entries = 1;
  for (const char* p = list; *p != '\0'; ++p) entries += *p == ';';
  my_free(registry.directories);
  registry.directories =
      static_cast<char**>(my_malloc(sizeof(char*) * static_cast<std::size_t>(entries)));
  registry.directory_count = 0;
  std::size_t longest = 0;
  for (char* p = registry.directory_text;;) {
    char* end = std::strchr(p, ';');
    if (end != nullptr) *end = '\0';
    const std::size_t length = std::strlen(p);
    if (length > 0) registry.directories[registry.directory_count++] = p;
    longest = length > longest ? length : longest;
    if (end == nullptr) break;
    p = end + 1;
  }
  my_free(registry.file_path);
  registry.file_path_size = longest + 1 + NAME_SIZE + EXTENSION_SIZE;
  registry.file_path = static_cast<char*>(my_malloc(registry.file_path_size));
}

// ---- loading on first use ----

syzygy_material material_of(const table_entry& t) {
  syzygy_material m{};
  m.men = t.men;
  m.symmetric = true;
  for (int c = 0; c < 2; ++c)
    for (int k = 1; k <= KINDS; ++k) m.counts[c][k] = t.counts[c][k];
  for (int k = 1; k <= KINDS; ++k) m.symmetric = m.symmetric && t.counts[0][k] == t.counts[1][k];
  return m;
}

// Maps one of the table's files (the DTZ file from the first directory holding it) and reads
// its layout; FILE_READY or FILE_UNUSABLE, having said why.
int load_file(table_entry& t, int kind) {
  table_file& f = t.files[kind];
  const bool dtz = kind == SYZYGY_DTZ_FILE;
  map_outcome outcome = map_outcome::no_file;
  char reason[MAP_REASON_SIZE];
  for (int d = dtz ? 0 : t.directory; d < registry.directory_count; ++d) {
    outcome = file_map_open(table_path(d, t.name, EXTENSIONS[kind]), f.map, reason);
    if (!dtz || outcome != map_outcome::no_file) break;
  }
  if (outcome == map_outcome::unmappable) {
    uci_send("info string %s", reason);
    return FILE_UNUSABLE;
  }
  if (outcome == map_outcome::no_file) {
    if (!dtz) uci_send("info string Could not find %s.rtbw", t.name);
    return FILE_UNUSABLE;
  }
  f.layout.reset(new syzygy_layout);
  if (!syzygy_layout_read(f.map.data, f.map.size, dtz, material_of(t), *f.layout)) {
    uci_send("info string Corrupted table.");
    f.layout.reset();
    file_map_close(f.map);
    return FILE_UNUSABLE;
  }
  return FILE_READY;
}

// The file's layout once loaded, or nullptr when it cannot be used.
const syzygy_layout* layout_of(table_entry& t, int kind) {
  table_file& f = t.files[kind];
  int state = f.state.load(std::memory_order_acquire);
  if (state == FILE_UNTRIED) {
    const std::lock_guard<std::mutex> guard(registry.load_lock);
    state = f.state.load(std::memory_order_relaxed);
    if (state == FILE_UNTRIED) {
      state = load_file(t, kind);
      f.state.store(state, std::memory_order_release);
    }
  }
  return state == FILE_READY ? f.layout.get() : nullptr;
}

// A file whose data turns out unsound at a lookup: said once, not used again (its memory stays
// until the next registration, as other threads may still be reading it).
void drop_file(table_file& f) {
  int ready = FILE_READY;
  if (f.state.compare_exchange_strong(ready, FILE_UNUSABLE, std::memory_order_relaxed))
    uci_send("info string Corrupted table.");
}

table_entry* entry_of(const syzygy_position& p) {
  const key_slot* slot = slot_of(p.material_key);
  return slot->table < 0 ? nullptr : &registry.tables[slot->table];
}

}  // namespace

void syzygy_tables_clear() {
  const std::lock_guard<std::mutex> guard(registry.load_lock);
  registry_clear();
}

int syzygy_init(const char* list) {
  const std::lock_guard<std::mutex> guard(registry.load_lock);
  registry_clear();
  split_directories(list);

  side_men sides[SIDE_COUNT];
  const int side_count = all_sides(sides);
  for (int i = 0; i < registry.directory_count; ++i) register_directory(i, sides, side_count);
  int men = 0;
  for (int i = 0; i < registry.table_count; ++i)
    men = registry.tables[i].men > men ? registry.tables[i].men : men;
  uci_send("info string Found %d tablebases with up to %d-man.", registry.table_count, men);
  return men;
}

bool syzygy_table_probe(const syzygy_position& p, int& value) {
  table_entry* t = entry_of(p);
  if (t == nullptr) return false;
  const syzygy_layout* layout = layout_of(*t, SYZYGY_WDL_FILE);
  if (layout == nullptr) return false;
  if (syzygy_layout_wdl(*layout, syzygy_lookup{&p, p.material_key != t->key}, value)) return true;
  drop_file(t->files[SYZYGY_WDL_FILE]);
  return false;
}

int syzygy_table_dtz(const syzygy_position& p, int wdl, int& value) {
  table_entry* t = entry_of(p);
  if (t == nullptr) return SYZYGY_DTZ_MISSING;
  const syzygy_layout* layout = layout_of(*t, SYZYGY_DTZ_FILE);
  if (layout == nullptr) return SYZYGY_DTZ_MISSING;
  switch (syzygy_layout_dtz(*layout, syzygy_lookup{&p, p.material_key != t->key}, wdl, value)) {
    case DTZ_FOUND:
      return SYZYGY_DTZ_FOUND;
    case DTZ_OTHER_SIDE:
      return SYZYGY_DTZ_OTHER_SIDE;
    default:
      drop_file(t->files[SYZYGY_DTZ_FILE]);
      return SYZYGY_DTZ_MISSING;
  }
}
