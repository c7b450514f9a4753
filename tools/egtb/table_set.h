// The Gaviota tables found in a list of directories: their material and compression scheme.
#pragma once

#include "knowledge/egtb_interface.h"

inline constexpr int MAX_DIRECTORIES = 16;
inline constexpr int MAX_DIRECTORY_LENGTH = 1024;
inline constexpr int MAX_TABLES = 512;
inline constexpr int MAX_MEN_BESIDE_KINGS = 3;  // Gaviota tables hold at most five men

// Men of each kind beside the kings, as in the engine's counters: the table's first side (the
// one named first in its file name) in slots 0-4, the second in slots 5-9.
struct material {
  int counts[EGTB_COUNTERS];
};

struct table_set {
  int directory_count;
  char directories[MAX_DIRECTORIES][MAX_DIRECTORY_LENGTH];
  int scheme;  // the Gaviota compression scheme the tables share
  int table_count;
  material tables[MAX_TABLES];
};

// Splits the list at ';' or ',' (blanks around an entry ignored) and records the tables of the
// most common scheme in those directories (cp4 when present).
void table_set_scan(table_set& set, const char* directory_list);
// Number of men (kings included) of the largest table; 0 when there is none.
int table_set_largest_men(const table_set& set);
// 1-based identifier of the table with this material, 0 when there is none.
int table_set_find(const table_set& set, const material& m);
// The material with the two sides exchanged.
material material_swapped(const material& m);
int material_men(const material& m);
