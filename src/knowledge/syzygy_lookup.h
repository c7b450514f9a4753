// The two table lookups the Syzygy probes make, through a record that a test can fill with
// scripted answers. By default the table registry (knowledge/syzygy_tables) answers.
#pragma once

#include "board/board.h"
#include "knowledge/syzygy_tables.h"

struct syzygy_lookup {
  // The WDL table's value of the position (-2..2, side to move's view), captures and en passant
  // not resolved; false when no usable table covers its material.
  bool (*wdl)(const board& b, int& value);
  // The DTZ table's answer for the position, whose WDL value `wdl` is not a draw:
  // SYZYGY_DTZ_FOUND with the stored value, SYZYGY_DTZ_OTHER_SIDE or SYZYGY_DTZ_MISSING.
  int (*dtz)(const board& b, int wdl, int& value);
};

// Makes the probes ask `lookup`, as if its tables had up to `largest` men, until syzygy_startup
// goes back to the registry. Only between searches.
void syzygy_use_lookup(const syzygy_lookup& lookup, int largest);
