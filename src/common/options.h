// The option table: every setting is a named text value, converted at each read.
#pragma once

#include <cstdint>

inline constexpr const char* AUTHORS_CREDIT = "the Vornak Ascend developers";

// "Hash" in megabytes; the 32-bit build addresses less memory.
#if UINTPTR_MAX > 0xffffffffu
inline constexpr int HASH_MAX_MEGABYTES = 16384;
#else
inline constexpr int HASH_MAX_MEGABYTES = 1024;
#endif
inline constexpr int HASH_MIN_MEGABYTES = 4;
inline constexpr int HASH_DEFAULT_MEGABYTES = 16;
inline constexpr const char* HASH_DEFAULT_TEXT = "16";
// Percent, the range of every evaluation weight and of "Time Allocation".
inline constexpr int WEIGHT_MAX = 400;
// "Move Overhead": milliseconds of each move lost outside the engine (interface, network).
inline constexpr int MOVE_OVERHEAD_MAX_MS = 5000;

struct option {
  const char* name;
  bool announced;
  const char* default_text;
  const char* type_text;  // "spin", "check", "string", "button" or "combo"
  int min, max;           // the announced range of a spin option (both 0 for the other types)
  const char* choices;    // the "var ..." list of a combo option ("" for the other types)
  char* value;            // heap copy, replaced by option_set_text
};

// Sets every row to its default; called once at start-up.
void options_init();
bool option_table_ready();

// A row of this name (any case) exists.
bool option_exists(const char* name);
// Fatal for an unknown name (only internal callers can cause it).
const char* option_get(const char* name);
bool option_read_bool(const char* name);
int option_read_int(const char* name);
// A spin option's value limited to its announced range, so that no value can index past a table
// sized by it. Fatal for an option without a range (only internal callers can cause it).
int option_read_int_clamped(const char* name);
// False, and nothing changed, for an unknown name or an empty text.
bool option_set_text(const char* name, const char* text);

void announce_options();
