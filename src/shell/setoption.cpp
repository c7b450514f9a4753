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
  option_id id;
  return length == mark || option_named(name_text, id);
}

void press_button(const char* name) {
  if (string_equal_nocase(name, "Clear Hash")) {
    if (!engine_ready) return;
    tt_clear();
    if (option_bool(option_id::learning)) learn_replay(tt_store);
  } else if (string_equal_nocase(name, "Evaluation")) {
    // The evaluation needs its caches and weights: an unprepared engine prepares first.
    engine_prepare();
    print_eval(current_position);
  }
}

void react_hash() {
  const int megabytes = option_int_unclamped(option_id::hash);
  if (megabytes < HASH_MIN_MEGABYTES) return;
  tt_alloc(megabytes);
  if (option_bool(option_id::learning)) learn_replay(tt_store);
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
  if (string_equal_nocase(name, "Learning")) learning_explicit = option_bool(option_id::learning);
  learn_file_retry();
  learn_clear();
  if (option_bool(option_id::learning)) learn_read(option_text(option_id::learn_file), tt_store);
}

// Analysis mode switches learning on for its duration unless the user had switched it on. Before
// preparation the switch alone is made: the preparation reads the file, and no table was loaded
// that could be saved.
void react_analyse_mode() {
  const bool analysing = option_bool(option_id::uci_analyse_mode);
  if (analysing && !option_bool(option_id::learning)) {
    option_set(option_id::learning, "true");
    if (engine_ready) {
      learn_clear();
      learn_read(option_text(option_id::learn_file), tt_store);
    }
  }
  if (!analysing && !learning_explicit && option_bool(option_id::learning)) {
    if (engine_ready) learn_save(option_text(option_id::learn_file));
    option_set(option_id::learning, "false");
  }
}

// Before preparation options are only stored, but who switched learning on is decided at once.
void react_learning_unprepared(const char* name) {
  if (string_equal_nocase(name, "Learning")) learning_explicit = option_bool(option_id::learning);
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

void term_activity() {
  set_term_weight(option_int(option_id::piece_activity), TERM_ACTIVITY);
  rebuild_pst();
}
void term_king() {
  set_term_weight(option_int(option_id::king_safety), TERM_KING);
  rebuild_pst();
}
void term_passers() { set_term_weight(option_int(option_id::passed_pawns), TERM_PASSER); }
void term_pawns() {
  set_pawn_weight(option_int(option_id::pawn_structure));
  rebuild_pst();
}
void material_all() { set_material_weight(option_int(option_id::material), MATERIAL_KIND_ALL); }
void material_pawn() { set_material_weight(option_int(option_id::pawn), MATERIAL_KIND_PAWN); }
void material_knight() { set_material_weight(option_int(option_id::knight), MATERIAL_KIND_KNIGHT); }
void material_bishop() { set_material_weight(option_int(option_id::bishop), MATERIAL_KIND_BISHOP); }
void material_rook() { set_material_weight(option_int(option_id::rook), MATERIAL_KIND_ROOK); }
void material_queen() { set_material_weight(option_int(option_id::queen), MATERIAL_KIND_QUEEN); }
void material_pair() {
  set_material_weight(option_int(option_id::bishop_pair), MATERIAL_KIND_BISHOP_PAIR);
}
// A directory list refused (blanks only) leaves the option at the list in force, as "uci" shows.
void syzygy_directories() {
  if (!syzygy_path(option_text(option_id::syzygy_path)))
    option_set(option_id::syzygy_path, syzygy_path_text());
}
void nalimov_path() {
  if (!egtb_path(option_text(option_id::nalimov_path)))
    option_set(option_id::nalimov_path, nalimov_path_text());
}
void nalimov_cache() { nalimov_cache_alloc(option_int(option_id::nalimov_cache)); }
// Castling is written in the new notation from the next line on (a GUI sets the mode before it
// sends the position, whose KQkq the mode reads too).
void castle_text() { move_notation_set(option_bool(option_id::uci_chess960), current_position); }

struct reaction {
  const char* name;
  void (*act)();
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
    r.act();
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
    option_id id;
    if (!option_named(name, id) && !names_option_with_empty_value(name)) {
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
  option_id id;
  if (!option_named(name_text, id)) {
    say_no_such_option(name_text);
    return;
  }
  option_set(id, value_at + VALUE_MARK);
  if (engine_ready) {
    react_prepared(name_text);
  } else {
    react_learning_unprepared(name_text);
  }
  react_immediately(name_text);
}
