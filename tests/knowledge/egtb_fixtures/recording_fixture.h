// What the recording tablebase fixture is told to answer and what it was called with; shared by
// the fixture library and the tests that load it.
#pragma once

#include <cstdint>

#include "knowledge/egtb_interface.h"

struct egtb_fixture_answers {
  int largest;     // IInitializeTb's result
  int table;       // identifier: +table when White's material is at least Black's, else -table
  int registered;  // FRegisteredFun's result
  int value;       // L_TbtProbeTable's result
};

struct egtb_fixture_calls {
  int sequence;       // calls of IInitializeTb and FTbSetCacheSize so far
  int initialize_at;  // the sequence number of the last IInitializeTb call
  int set_cache_at;   // ... and of the last FTbSetCacheSize call
  int initialize;
  char directories[4096];            // the list handed over, cut to fit
  unsigned long directories_length;  // its whole length
  int set_cache;
  void* cache_buffer;
  unsigned int cache_bytes;
  int find_table;
  int counters[EGTB_COUNTERS];
  int registered;
  int registered_table;
  int registered_side;
  int index_for;
  int index;  // calls of the index function
  int first[EGTB_SQUARE_SLOTS];
  int second[EGTB_SQUARE_SLOTS];
  int en_passant;
  int invert;
  std::uint64_t index_returned;
  int probe;
  int probe_table;
  int probe_side;
  std::uint64_t probe_index;
};

struct egtb_fixture_state {
  egtb_fixture_answers answers;
  egtb_fixture_calls calls;
};

// The fixture's state, exported under this name.
inline constexpr const char* EGTB_FIXTURE_ACCESS = "egtb_fixture_access";
using egtb_fixture_access_function = egtb_fixture_state* (*)();
