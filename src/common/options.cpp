#include "common/options.h"

#include <cstdlib>

#include "common/output.h"
#include "common/strings.h"

namespace {

option option_table[] = {
    {"Hash", true, HASH_DEFAULT_TEXT, "spin", HASH_MIN_MEGABYTES, HASH_MAX_MEGABYTES, "", nullptr},
    {"Clear Hash", true, "", "button", 0, 0, "", nullptr},
    {"NalimovPath", true, "<empty>", "string", 0, 0, "", nullptr},
    {"NalimovCache", true, "8", "spin", 1, 1024, "", nullptr},
    {"Threads", true, "1", "spin", 1, 16, "", nullptr},
    {"Ponder", true, "false", "check", 0, 0, "", nullptr},
    {"OwnBook", true, "true", "check", 0, 0, "", nullptr},
    {"MultiPV", true, "1", "spin", 1, 256, "", nullptr},
    {"UCI_EngineAbout", true, AUTHORS_CREDIT, "string", 0, 0, "", nullptr},
    {"UCI_ShowCurrLine", true, "false", "check", 0, 0, "", nullptr},
    {"UCI_ShowRefutations", true, "false", "check", 0, 0, "", nullptr},
    {"UCI_AnalyseMode", true, "false", "check", 0, 0, "", nullptr},
    {"UCI_Chess960", true, "false", "check", 0, 0, "", nullptr},
    {"UCI_LimitStrength", true, "false", "check", 0, 0, "", nullptr},
    {"UCI_Elo", true, "2600", "spin", 1000, 2600, "", nullptr},
    {"BookFile", true, "book_small.bin", "string", 0, 0, "", nullptr},
    {"BookMode", true, "Normal", "combo", 0, 0, "var Normal var Tournament var Random", nullptr},
    {"Persistent Hash", true, "false", "check", 0, 0, "", nullptr},
    {"Time Allocation", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Move Overhead", true, "10", "spin", 0, MOVE_OVERHEAD_MAX_MS, "", nullptr},
    {"UCI_ShowWDL", true, "false", "check", 0, 0, "", nullptr},
    {"Syzygy", true, "true", "check", 0, 0, "", nullptr},
    {"Syzygy Depth", true, "4", "spin", 0, 20, "", nullptr},
    {"SyzygyPath", true, "<empty>", "string", 0, 0, "", nullptr},
    {"Syzygy50MoveRule", true, "true", "check", 0, 0, "", nullptr},
    {"EGTB", true, "true", "check", 0, 0, "", nullptr},
    {"EGTB Depth", true, "8", "spin", 0, 20, "", nullptr},
    {"Learning", true, "false", "check", 0, 0, "", nullptr},
    {"LearnFile", true, "learn.bin", "string", 0, 0, "", nullptr},
    {"Material", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Piece Activity", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"King Safety", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Pawn Structure", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Passed Pawns", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Pawn", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Knight", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Bishop", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Rook", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Queen", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Bishop Pair", true, "100", "spin", 0, WEIGHT_MAX, "", nullptr},
    {"Contempt Factor", true, "0", "spin", -1000, 1000, "", nullptr},
    {"Log", true, "false", "check", 0, 0, "", nullptr},
    {"Evaluation", false, "", "button", 0, 0, "", nullptr},
    {nullptr, false, nullptr, nullptr, 0, 0, nullptr, nullptr},
};

bool table_ready = false;

option* option_find(const char* name) {
  for (option* row = option_table; row->name != nullptr; ++row) {
    if (string_equal_nocase(row->name, name)) return row;
  }
  return nullptr;
}

}  // namespace

void options_init() {
  for (option* row = option_table; row->name != nullptr; ++row) {
    string_replace_copy(&row->value, row->default_text);
  }
  table_ready = true;
}

bool option_table_ready() { return table_ready; }

bool option_exists(const char* name) { return option_find(name) != nullptr; }

const char* option_get(const char* name) {
  const option* row = option_find(name);
  if (row == nullptr) fatal_error("option_get(): unknown option \"%s\"\n", name);
  return row->value;
}

bool option_read_bool(const char* name) {
  const char* value = option_get(name);
  return string_equal_nocase(value, "true") || string_equal_nocase(value, "yes") ||
         string_equal_nocase(value, "1");
}

int option_read_int(const char* name) {
  // strtol saturates on overflow; keep the result inside int.
  const long value = std::strtol(option_get(name), nullptr, 10);
  if (value > 2147483647L) return 2147483647;
  if (value < -2147483647L - 1) return -2147483647 - 1;
  return static_cast<int>(value);
}

int option_read_int_clamped(const char* name) {
  const option* row = option_find(name);
  if (row == nullptr || row->min == row->max)
    fatal_error("option_read_int_clamped(): no range for option \"%s\"\n", name);
  const int value = option_read_int(name);
  return value < row->min ? row->min : (value > row->max ? row->max : value);
}

bool option_set_text(const char* name, const char* text) {
  option* row = option_find(name);
  if (row == nullptr || string_is_blank(text)) return false;
  string_replace_copy(&row->value, text);
  return true;
}

void announce_options() {
  for (const option* row = option_table; row->name != nullptr; ++row) {
    if (!row->announced) continue;
    if (row->min != row->max) {
      uci_send("option name %s type %s default %s min %d max %d", row->name, row->type_text,
               row->value, row->min, row->max);
    } else if (!string_is_blank(row->choices)) {
      uci_send("option name %s type %s default %s %s", row->name, row->type_text, row->value,
               row->choices);
    } else if (string_is_blank(row->default_text)) {
      uci_send("option name %s type %s", row->name, row->type_text);
    } else {
      uci_send("option name %s type %s default %s", row->name, row->type_text, row->value);
    }
  }
}
