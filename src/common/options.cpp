/*
 * Keeps the current text of each option in one array indexed by option_id and converts it at each
 * read, so a changed text counts from the next read on. options_init has to run before the
 * readers, as the texts are null pointers until then. Setting by name finds the row first, then
 * stores by id; a spin option's range is applied on reading, not on storing.
 */
#include "common/options.h"

#include <cstdlib>

#include "common/output.h"
#include "common/strings.h"

namespace {

// The values by option_id: heap copies, replaced by option_set. Ready once options_init gave
// every row its default.
struct option_values {
  char* texts[OPTION_COUNT];
  bool ready;
};
option_values values = {};

const char* type_text(option_type type) {
  switch (type) {
    case option_type::spin:
      return "spin";
    case option_type::check:
      return "check";
    case option_type::string:
      return "string";
    case option_type::combo:
      return "combo";
    case option_type::button:
      return "button";
  }
  return "";
}

int read_int(option_id id) {
  // strtol saturates on overflow; keep the result inside int.
  const long value = std::strtol(option_text(id), nullptr, 10);
  // Matters where long has 64 bits: 3000000000 becomes 2147483647. With a 32-bit long, strtol has
  // already saturated and neither test holds.
  if (value > 2147483647L) return 2147483647;
  if (value < -2147483647L - 1) return -2147483647 - 1;
  return static_cast<int>(value);
}

}  // namespace

void options_init() {
  for (const option_row& row : OPTION_ROWS) {
    string_replace_copy(&values.texts[static_cast<int>(row.id)], row.default_text);
  }
  values.ready = true;
}

bool option_table_ready() { return values.ready; }

bool option_bool(check_option option) {
  const char* value = option_text(option.id);
  return string_equal_nocase(value, "true") || string_equal_nocase(value, "yes") ||
         string_equal_nocase(value, "1");
}

int option_int(spin_option option) {
  const option_row& row = option_row_of(option.id);
  const int value = read_int(option.id);
  // With a least value of 4 for Hash, a stored "1" or "abc" reads as 4, while option_text still
  // returns the text as stored.
  return value < row.min ? row.min : (value > row.max ? row.max : value);
}

int option_int_unclamped(spin_option option) { return read_int(option.id); }

const char* option_text(option_id id) { return values.texts[static_cast<int>(id)]; }

bool option_set(option_id id, const char* text) {
  if (string_is_blank(text)) return false;
  string_replace_copy(&values.texts[static_cast<int>(id)], text);
  return true;
}

bool option_named(const char* name, option_id& id) {
  for (const option_row& row : OPTION_ROWS) {
    if (!string_equal_nocase(row.name, name)) continue;
    id = row.id;
    return true;
  }
  return false;
}

bool option_set_text(const char* name, const char* text) {
  option_id id;
  // The order matters: option_named writes id only on a match, and && keeps an unset id from
  // reaching option_set.
  return option_named(name, id) && option_set(id, text);
}

void announce_options() {
  for (const option_row& row : OPTION_ROWS) {
    if (!row.announced) continue;
    const char* type = type_text(row.type);
    const char* value = option_text(row.id);
    // Unequal bounds stand for the spin type here: every other row of the table has 0 for both.
    if (row.min != row.max) {
      uci_send("option name %s type %s default %s min %d max %d", row.name, type, value, row.min,
               row.max);
    } else if (!string_is_blank(row.choices)) {
      uci_send("option name %s type %s default %s %s", row.name, type, value, row.choices);
    } else if (string_is_blank(row.default_text)) {
      uci_send("option name %s type %s", row.name, type);
    } else {
      uci_send("option name %s type %s default %s", row.name, type, value);
    }
  }
}
