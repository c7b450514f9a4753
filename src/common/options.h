// The option table: every setting is a named text value, converted at each read.
#pragma once

inline constexpr const char* AUTHORS_CREDIT = "the Vornak Ascend developers";

struct option {
  const char* name;
  bool announced;
  const char* default_text;
  const char* type_text;
  const char* extra_text;
  char* value;  // heap copy, replaced by option_set_text
};

// Sets every row to its default; called once at start-up.
void options_init();
bool option_table_ready();

// Fatal for an unknown name (only internal callers can cause it).
const char* option_get(const char* name);
bool option_read_bool(const char* name);
int option_read_int(const char* name);
// option_read_int limited to [low, high]: readers use it so no value can index past a table.
int option_read_int_clamped(const char* name, int low, int high);
// False, and nothing changed, for an unknown name or an empty text.
bool option_set_text(const char* name, const char* text);

void announce_options();
