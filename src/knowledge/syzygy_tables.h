// The table side of the Syzygy tablebases: the registry of the tables found, their files mapped
// on first use and read by knowledge/syzygy_decode. syzygy_init and syzygy_table_probe (declared
// with the rest in knowledge/syzygy.h) come from here too.
#pragma once

#include "knowledge/syzygy.h"

inline constexpr int SYZYGY_WDL_FILE = 0;
inline constexpr int SYZYGY_DTZ_FILE = 1;

// Forgets every registered table, unmapping its files.
void syzygy_tables_clear();

inline constexpr int SYZYGY_DTZ_FOUND = 0;
inline constexpr int SYZYGY_DTZ_OTHER_SIDE = 1;  // the file holds the other side to move only
inline constexpr int SYZYGY_DTZ_MISSING = 2;     // no usable DTZ file for the material
// The DTZ file's value for a position whose WDL value (side to move's view, non-zero) is `wdl`:
// plies to the zeroing move minus one, rounded as the file stores them.
int syzygy_table_dtz(const syzygy_position& p, int wdl, int& value);
