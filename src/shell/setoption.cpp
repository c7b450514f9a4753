// The "setoption" command: name/value split, button presses and the reaction of each option.
#include "shell/setoption.h"

#include <cstdio>
#include <cstring>

#include "board/move.h"
#include "common/options.h"
#include "common/output.h"
#include "common/strings.h"
#include "eval/evaluate.h"
#include "knowledge/learn.h"
#include "knowledge/nalimov.h"
#include "knowledge/syzygy.h"
#include "platform/stdin_reader.h"
#include "search/tt.h"
#include "shell/book_setup.h"
#include "shell/engine.h"
#include "shell/position.h"
#include "shell/thread_setup.h"

namespace {

char name_text[INPUT_BUFFER_SIZE];

int weight_of(const char* name) { return option_read_int_clamped(name); }

// An empty name names nothing to answer about.
void say_no_such_option(const char* name) {
  if (*name != '\0') uci_send("info string No such option: %s", name);
}

// "name MultiPV value" with nothing after the word: an empty value, which changes nothing.
bool names_option_with_empty_value(const char* name) {
  constexpr const char* EMPTY_VALUE_MARK = " value";
  const std::size_t length = std::strlen(name);
  const std::size_t mark = std::strlen(EMPTY_VALUE_MARK);
  if (length < mark || std::strcmp(name + length - mark, EMPTY_VALUE_MARK) != 0) return false;
  std::snprintf(name_text, sizeof name_text, "%.*s", static_cast<int>(length - mark), name);
  return length == mark || option_exists(name_text);
}

void press_button(const char* name) {
  if (string_equal_nocase(name, "Clear Hash")) {
    if (!engine_ready) return;
    tt_clear();
    if (option_read_bool("Learning")) learn_replay(tt_store);
  } else if (string_equal_nocase(name, "Evaluation")) {
    // The evaluation needs its caches and weights: an unprepared engine prepares first.
    engine_prepare();
    print_eval(current_position);
  }
}

void react_hash() {
  if (option_read_int("Hash") < HASH_MIN_MEGABYTES) return;
  tt_alloc();
  if (option_read_bool("Learning")) learn_replay(tt_store);
}

void react_threads() { search_threads_setup(); }

bool names_learning(const char* name) {
  return string_equal_nocase(name, "Learning") || string_equal_nocase(name, "LearnFile");
}

// Only "Learning" itself makes learning explicit: naming a file leaves it as analysis mode or the
// user switched it, so the order of the two never matters. Either one is asked for anew: a file
// given up on is tried again.
void react_learning(const char* name) {
  tt_clear();
  if (string_equal_nocase(name, "Learning")) learning_explicit = option_read_bool("Learning");
  learn_file_retry();
  learn_clear();
  if (option_read_bool("Learning")) learn_read(option_get("LearnFile"), tt_store);
}

// Analysis mode switches learning on for its duration unless the user had switched it on. Before
// preparation the switch alone is made: the preparation reads the file, and no table was loaded
// that could be saved.
void react_analyse_mode() {
  if (option_read_bool("UCI_AnalyseMode") && !option_read_bool("Learning")) {
    option_set_text("Learning", "true");
    if (engine_ready) {
      learn_clear();
      learn_read(option_get("LearnFile"), tt_store);
    }
  }
  if (!option_read_bool("UCI_AnalyseMode") && !learning_explicit && option_read_bool("Learning")) {
    if (engine_ready) learn_save(option_get("LearnFile"));
    option_set_text("Learning", "false");
  }
}

// Before preparation options are only stored, but who switched learning on is decided at once.
void react_learning_unprepared(const char* name) {
  if (string_equal_nocase(name, "Learning")) learning_explicit = option_read_bool("Learning");
  if (string_equal_nocase(name, "UCI_AnalyseMode")) react_analyse_mode();
}

// Reactions of a prepared engine, in order; every matching one runs.
void react_prepared(const char* name) {
  if (string_equal_nocase(name, "BookFile")) book_load_reporting();
  if (string_equal_nocase(name, "Hash")) react_hash();
  if (string_equal_nocase(name, "Threads")) react_threads();
  if (names_learning(name)) react_learning(name);
  if (string_equal_nocase(name, "UCI_AnalyseMode")) react_analyse_mode();
}

// The tables changed: the current position's sums are recomputed with them.
void rebuild_pst() {
  pst_build();
  board_psq_sums(current_position);
}

void term_activity(const char* name) {
  set_term_weight(weight_of(name), TERM_ACTIVITY);
  rebuild_pst();
}
void term_king(const char* name) {
  set_term_weight(weight_of(name), TERM_KING);
  rebuild_pst();
}
void term_passers(const char* name) { set_term_weight(weight_of(name), TERM_PASSER); }
void term_pawns(const char* name) {
  set_pawn_weight(weight_of(name));
  rebuild_pst();
}
void material_all(const char* name) { set_material_weight(weight_of(name), MATERIAL_KIND_ALL); }
void material_pawn(const char* name) { set_material_weight(weight_of(name), MATERIAL_KIND_PAWN); }
void material_knight(const char* name) {
  set_material_weight(weight_of(name), MATERIAL_KIND_KNIGHT);
}
void material_bishop(const char* name) {
  set_material_weight(weight_of(name), MATERIAL_KIND_BISHOP);
}
void material_rook(const char* name) { set_material_weight(weight_of(name), MATERIAL_KIND_ROOK); }
void material_queen(const char* name) { set_material_weight(weight_of(name), MATERIAL_KIND_QUEEN); }
void material_pair(const char* name) {
  set_material_weight(weight_of(name), MATERIAL_KIND_BISHOP_PAIR);
}
// A directory list refused (blanks only) leaves the option at the list in force, as "uci" shows.
void syzygy_directories(const char* name) {
  if (!syzygy_path(option_get(name))) option_set_text(name, syzygy_path_text());
}

void nalimov_path(const char* name) {
  if (!egtb_path(option_get(name))) option_set_text(name, nalimov_path_text());
}
void nalimov_cache(const char* name) { nalimov_cache_alloc(option_read_int_clamped(name)); }
// Castling is written in the new notation from the next line on (a GUI sets the mode before it
// sends the position, whose KQkq the mode reads too).
void castle_text(const char* name) { move_notation_set(option_read_bool(name), current_position); }

struct reaction {
  const char* name;
  void (*act)(const char* name);
};

// Reactions that run prepared or not; the first matching name decides.
constexpr reaction immediate_reactions[] = {
    {"Piece Activity", term_activity}, {"King Safety", term_king},
    {"Passed Pawns", term_passers},    {"Pawn Structure", term_pawns},
    {"Material", material_all},        {"Pawn", material_pawn},
    {"Knight", material_knight},       {"Bishop", material_bishop},
    {"Rook", material_rook},           {"Queen", material_queen},
    {"Bishop Pair", material_pair},    {"NalimovPath", nalimov_path},
    {"NalimovCache", nalimov_cache},   {"SyzygyPath", syzygy_directories},
    {"UCI_Chess960", castle_text},
};

void react_immediately(const char* name) {
  for (const reaction& r : immediate_reactions) {
    if (!string_equal_nocase(name, r.name)) continue;
    r.act(r.name);
    return;
  }
}

}  // namespace

void handle_setoption(const char* line) {
  constexpr std::size_t NAME_MARK = 5;   // "name "
  constexpr std::size_t VALUE_MARK = 6;  // "value "
  const char* name_at = std::strstr(line, "name ");
  const char* value_at = std::strstr(line, "value ");
  if (name_at == nullptr) return;
  const char* name = name_at + NAME_MARK;
  if (value_at == nullptr) {
    if (!option_exists(name) && !names_option_with_empty_value(name)) {
      say_no_such_option(name);
      return;
    }
    press_button(name);
    return;
  }
  if (value_at < name_at) return;
  // The name ends at the blank before "value "; the value runs to the end of the line.
  std::size_t length = value_at > name ? static_cast<std::size_t>(value_at - name) - 1 : 0;
  if (length >= sizeof name_text) length = sizeof name_text - 1;
  std::memcpy(name_text, name, length);
  name_text[length] = '\0';
  if (!option_exists(name_text)) {
    say_no_such_option(name_text);
    return;
  }
  option_set_text(name_text, value_at + VALUE_MARK);
  if (engine_ready) {
    react_prepared(name_text);
  } else {
    react_learning_unprepared(name_text);
  }
  react_immediately(name_text);
}
