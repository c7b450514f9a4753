// A tablebase access library for tests: it answers what the test stored in its state and records
// the arguments of every call. EGTB_FIXTURE_WITHOUT_<name> leaves that entry point out.
#include <cstdio>
#include <cstring>

#include "recording_fixture.h"

namespace {

// Answers tablebase calls from a script: the entry points for set-up and probing record their
// arguments and a call count in one static object and return a value held in it. The test reaches
// that object through egtb_fixture_access, sets the answers before a call and reads the record
// after it. Nothing here clears the counts, so the caller resets them.
constexpr int DEFAULT_LARGEST = 4;
constexpr int DEFAULT_TABLE = 7;
constexpr int PIECE_WEIGHT[EGTB_KINDS] = {1, 3, 3, 5, 9};  // P N B R Q

egtb_fixture_state state = {{DEFAULT_LARGEST, DEFAULT_TABLE, 1, EGTB_NO_ANSWER}, {}};

// Takes the counters of one colour, EGTB_KINDS of them; pawn, knight, rook and queen give 1 + 3 +
// 5 + 9 = 18.
[[maybe_unused]] int material_of(const int* counters) {
  int sum = 0;
  for (int k = 0; k < EGTB_KINDS; ++k) sum += PIECE_WEIGHT[k] * counters[k];
  return sum;
}

// A number that depends on every slot, so that the test can see it reach the probe unchanged.
[[maybe_unused]] std::uint64_t index_of(int* first, int* second, int en_passant, int invert) {
  egtb_fixture_calls& c = state.calls;
  ++c.index;
  std::memcpy(c.first, first, sizeof c.first);
  std::memcpy(c.second, second, sizeof c.second);
  c.en_passant = en_passant;
  c.invert = invert;
  std::uint64_t index = static_cast<std::uint64_t>(en_passant) * 2 + static_cast<unsigned>(invert);
  // Squares 4 and 60 add 4 * 64 + 60 = 316, so swapped lists give another number; overflow wraps,
  // as the type is unsigned.
  for (int i = 0; i < EGTB_SQUARE_SLOTS; ++i)
    index = index * 131 + static_cast<std::uint64_t>(first[i] * 64 + second[i]);
  c.index_returned = index;
  return index;
}

}  // namespace

// C linkage keeps the names unmangled, so that they can be looked up by name in the loaded
// library.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

FIXTURE_EXPORT egtb_fixture_state* egtb_fixture_access() { return &state; }

#ifndef EGTB_FIXTURE_WITHOUT_IInitializeTb
FIXTURE_EXPORT int IInitializeTb(char* directories) {
  ++state.calls.initialize;
  // The sequence is shared with FTbSetCacheSize, so the two numbers show which call came last; 0
  // means not called since the counts were cleared.
  state.calls.initialize_at = ++state.calls.sequence;
  std::snprintf(state.calls.directories, sizeof state.calls.directories, "%s", directories);
  state.calls.directories_length = std::strlen(directories);
  return state.answers.largest;
}
#endif

#ifndef EGTB_FIXTURE_WITHOUT_FTbSetCacheSize
FIXTURE_EXPORT int FTbSetCacheSize(void* buffer, unsigned int bytes) {
  ++state.calls.set_cache;
  state.calls.set_cache_at = ++state.calls.sequence;
  state.calls.cache_buffer = buffer;
  state.calls.cache_bytes = bytes;
  return 1;
}
#endif

#ifndef EGTB_FIXTURE_WITHOUT_IDescFindFromCounters
FIXTURE_EXPORT int IDescFindFromCounters(int* counters) {
  ++state.calls.find_table;
  std::memcpy(state.calls.counters, counters, sizeof state.calls.counters);
  // White's counters come first, and equal material counts as White's. A lone black queen compares
  // 0 with 9 and returns -table.
  const bool white_stronger = material_of(counters) >= material_of(counters + EGTB_KINDS);
  return white_stronger ? state.answers.table : -state.answers.table;
}
#endif

#ifndef EGTB_FIXTURE_WITHOUT_FRegisteredFun
FIXTURE_EXPORT int FRegisteredFun(int table, int side) {
  ++state.calls.registered;
  state.calls.registered_table = table;
  state.calls.registered_side = side;
  return state.answers.registered;
}
#endif

#ifndef EGTB_FIXTURE_WITHOUT_PfnIndCalcFun
FIXTURE_EXPORT egtb_index_function PfnIndCalcFun(int, int) {
  ++state.calls.index_for;
  return index_of;
}
#endif

#ifndef EGTB_FIXTURE_WITHOUT_L_TbtProbeTable
FIXTURE_EXPORT int L_TbtProbeTable(int table, int side, std::uint64_t index) {
  ++state.calls.probe;
  state.calls.probe_table = table;
  state.calls.probe_side = side;
  state.calls.probe_index = index;
  return state.answers.value;
}
#endif

#ifndef EGTB_FIXTURE_WITHOUT_VTbCloseFiles
FIXTURE_EXPORT void VTbCloseFiles() {}
#endif

#ifndef EGTB_FIXTURE_WITHOUT_FReadTableToMemory
FIXTURE_EXPORT int FReadTableToMemory(int, int, unsigned char*) { return 0; }
#endif

#ifndef EGTB_FIXTURE_WITHOUT_FMapTableToMemory
FIXTURE_EXPORT int FMapTableToMemory(int, int) { return 0; }
#endif
