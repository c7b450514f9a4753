/*
 * Finds tablebase files by name alone and keeps a list of the distinct materials they cover. A
 * scan reads the directories twice: the first pass counts files per compression scheme to choose
 * one, the second records the materials of that scheme. A table's identifier is its position in
 * the list plus one, so identifiers hold only until the next scan.
 */
#include "table_set.h"

#include <dirent.h>
#include <gtb-probe.h>

#include <cstring>

namespace {

constexpr int SCHEMES = tb_CP4 + 1;
constexpr const char* KIND_LETTERS = "pnbrq";  // kind 0..4, as in the counters

// The scheme a file name's ending names (".gtb" uncompressed, ".gtb.cpN"), or -1.
int scheme_of(const char* name, std::size_t& stem_length) {
  // "kqkr.gtb.cp4" gives stem length 4 and scheme 4. The digit is used directly as the scheme
  // number.
  const char* mark = std::strstr(name, ".gtb");
  if (mark == nullptr) return -1;
  stem_length = static_cast<std::size_t>(mark - name);
  const char* rest = mark + 4;
  if (*rest == '\0') return tb_UNCOMPRESSED;
  if (rest[0] == '.' && rest[1] == 'c' && rest[2] == 'p' && rest[3] >= '1' &&
      rest[3] <= '0' + tb_CP4 && rest[4] == '\0')
    return rest[3] - '0';
  return -1;
}

// "kqkr" and the like: a king, the first side's men, a king, the second side's men.
bool material_of_stem(const char* stem, std::size_t length, material& m) {
  m = {};
  if (length < 2 || stem[0] != 'k') return false;
  int side = 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (stem[i] == 'k') {
      if (side == 1) return false;
      side = 1;
      continue;
    }
    const char* letter = std::strchr(KIND_LETTERS, stem[i]);
    if (letter == nullptr) return false;
    // For "kqkr" the queen raises counts[4] and the rook counts[5 + 3].
    ++m.counts[side * EGTB_KINDS + static_cast<int>(letter - KIND_LETTERS)];
  }
  return side == 1;
}

bool same_material(const material& a, const material& b) {
  return std::memcmp(a.counts, b.counts, sizeof a.counts) == 0;
}

void add_directory(table_set& set, const char* begin, const char* end) {
  while (begin < end && *begin == ' ') ++begin;
  while (end > begin && end[-1] == ' ') --end;
  const int length = static_cast<int>(end - begin);
  // Empty entries, names too long to leave room for the closing NUL and directories beyond the
  // limit are dropped silently.
  if (length == 0 || length >= MAX_DIRECTORY_LENGTH || set.directory_count == MAX_DIRECTORIES)
    return;
  std::memcpy(set.directories[set.directory_count], begin, static_cast<std::size_t>(length));
  set.directories[set.directory_count][length] = '\0';
  ++set.directory_count;
}

void split_directories(table_set& set, const char* list) {
  const char* begin = list;
  for (const char* p = list;; ++p) {
    // The closing NUL counts as a separator too, so the last entry is added before the loop
    // returns.
    if (*p != ';' && *p != ',' && *p != '\0') continue;
    add_directory(set, begin, p);
    if (*p == '\0') return;
    begin = p + 1;
  }
}

// Calls visit(material, scheme) for every table file of every directory.
template <typename visitor>
void for_each_table_file(const table_set& set, visitor visit) {
  for (int d = 0; d < set.directory_count; ++d) {
    DIR* dir = opendir(set.directories[d]);
    // A directory that cannot be opened is skipped and the others are still read.
    if (dir == nullptr) continue;
    while (const dirent* entry = readdir(dir)) {
      std::size_t stem_length = 0;
      const int scheme = scheme_of(entry->d_name, stem_length);
      material m;
      if (scheme >= 0 && material_of_stem(entry->d_name, stem_length, m)) visit(m, scheme);
    }
    closedir(dir);
  }
}

int chosen_scheme(const table_set& set) {
  int files[SCHEMES] = {};
  for_each_table_file(set, [&](const material&, int scheme) { ++files[scheme]; });
  // One cp4 file is enough, even when another scheme has more. Without cp4 the largest count wins,
  // a tie goes to the lower scheme number, and no files at all gives cp4.
  if (files[tb_CP4] > 0) return tb_CP4;
  int best = tb_CP4;
  for (int s = 0; s < SCHEMES; ++s)
    if (files[s] > files[best]) best = s;
  return best;
}

}  // namespace

void table_set_scan(table_set& set, const char* directory_list) {
  set.directory_count = 0;
  set.table_count = 0;
  split_directories(set, directory_list);
  set.scheme = chosen_scheme(set);
  for_each_table_file(set, [&](const material& m, int scheme) {
    if (scheme != set.scheme || set.table_count == MAX_TABLES) return;
    if (material_men(m) > 2 + MAX_MEN_BESIDE_KINGS) return;
    // The same table in two directories is recorded once, since the lookup already finds the first
    // copy.
    if (table_set_find(set, m) == 0) set.tables[set.table_count++] = m;
  });
}

int material_men(const material& m) {
  int men = 2;
  for (int count : m.counts) men += count;
  return men;
}

int table_set_largest_men(const table_set& set) {
  int largest = 0;
  for (int i = 0; i < set.table_count; ++i) {
    const int men = material_men(set.tables[i]);
    if (men > largest) largest = men;
  }
  return largest;
}

// The sides are compared in order, so "kqkr" does not match a material with the rook on the first
// side; look that up through material_swapped.
int table_set_find(const table_set& set, const material& m) {
  for (int i = 0; i < set.table_count; ++i)
    if (same_material(set.tables[i], m)) return i + 1;
  return 0;
}

material material_swapped(const material& m) {
  material swapped;
  for (int k = 0; k < EGTB_KINDS; ++k) {
    swapped.counts[k] = m.counts[EGTB_KINDS + k];
    swapped.counts[EGTB_KINDS + k] = m.counts[k];
  }
  return swapped;
}
