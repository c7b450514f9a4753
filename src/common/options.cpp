#include "common/options.h"

#include <cstdint>
#include <cstdlib>

#include "common/output.h"
#include "common/strings.h"

namespace {

#if UINTPTR_MAX > 0xffffffffu
#define HASH_RANGE "min 4 max 16384"
#else
#define HASH_RANGE "min 4 max 1024"
#endif
#define WEIGHT_RANGE "min 0 max 400"

option option_table[] = {
    {"Hash", true, "16", "spin", HASH_RANGE, nullptr},
    {"Clear Hash", true, "", "button", "", nullptr},
    {"NalimovPath", true, "<empty>", "string", "", nullptr},
    {"NalimovCache", true, "8", "spin", "min 1 max 1024", nullptr},
    {"Threads", true, "1", "spin", "min 1 max 16", nullptr},
    {"Ponder", true, "false", "check", "", nullptr},
    {"OwnBook", true, "true", "check", "", nullptr},
    {"MultiPV", true, "1", "spin", "min 1 max 256", nullptr},
    {"UCI_EngineAbout", true, AUTHORS_CREDIT, "string", "", nullptr},
    {"UCI_ShowCurrLine", true, "false", "check", "", nullptr},
    {"UCI_ShowRefutations", true, "false", "check", "", nullptr},
    {"UCI_AnalyseMode", false, "false", "check", "", nullptr},
    {"UCI_LimitStrength", true, "false", "check", "", nullptr},
    {"UCI_Elo", true, "2600", "spin", "min 1000 max 2600", nullptr},
    {"BookFile", true, "book_small.bin", "string", "", nullptr},
    {"BookMode", true, "Normal", "combo", "var Normal var Tournament var Random", nullptr},
    {"Persistent Hash", true, "false", "check", "", nullptr},
    {"Time Allocation", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Syzygy", true, "true", "check", "", nullptr},
    {"Syzygy Depth", true, "4", "spin", "min 0 max 20", nullptr},
    {"SyzygyPath", true, "<empty>", "string", "", nullptr},
    {"EGTB", true, "true", "check", "", nullptr},
    {"EGTB Depth", true, "8", "spin", "min 0 max 20", nullptr},
    {"Learning", true, "false", "check", "", nullptr},
    {"LearnFile", true, "learn.bin", "string", "", nullptr},
    {"Material", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Piece Activity", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"King Safety", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Pawn Structure", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Passed Pawns", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Pawn", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Knight", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Bishop", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Rook", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Queen", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Bishop Pair", true, "100", "spin", WEIGHT_RANGE, nullptr},
    {"Contempt Factor", true, "0", "spin", "min -1000 max 1000", nullptr},
    {"Log", true, "false", "check", "", nullptr},
    {"Evaluation", false, "", "button", "", nullptr},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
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

int option_read_int_clamped(const char* name, int low, int high) {
  const int value = option_read_int(name);
  return value < low ? low : (value > high ? high : value);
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
    if (!string_is_blank(row->extra_text)) {
      uci_send("option name %s type %s default %s %s", row->name, row->type_text, row->value,
               row->extra_text);
    } else if (string_is_blank(row->default_text)) {
      uci_send("option name %s type %s", row->name, row->type_text);
    } else {
      uci_send("option name %s type %s default %s", row->name, row->type_text, row->value);
    }
  }
}
