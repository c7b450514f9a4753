#include "shell/option_reactions.h"

#include "board/move.h"
#include "eval/evaluate.h"
#include "knowledge/learn.h"
#include "knowledge/nalimov.h"
#include "knowledge/syzygy.h"
#include "search/tt.h"
#include "shell/book_setup.h"
#include "shell/engine.h"
#include "shell/position.h"
#include "shell/session.h"
#include "shell/thread_setup.h"

namespace {

void clear_hash() {
  tt_clear();
  if (option_bool(option_id::learning)) learn_replay(tt_store);
}

// The evaluation needs its caches and weights: an unprepared engine prepares first.
void print_evaluation() {
  engine_prepare();
  print_eval(session.position);
}

void resize_hash() {
  const int megabytes = option_int_unclamped(option_id::hash);
  if (megabytes < HASH_MIN_MEGABYTES) return;
  tt_alloc(megabytes);
  if (option_bool(option_id::learning)) learn_replay(tt_store);
}

void restart_threads() { search_threads_setup(); }

// Only "Learning" itself makes learning explicit: naming a file leaves it as analysis mode or the
// user switched it, so the order of the two never matters. Before preparation who switched it is
// decided all the same.
void note_who_switched_learning() { session.learning_explicit = option_bool(option_id::learning); }

// The learning file is asked for anew (a file given up on is tried again) and replayed into a
// cleared table.
void reload_learning() {
  tt_clear();
  learn_file_retry();
  learn_clear();
  if (option_bool(option_id::learning)) learn_read(option_text(option_id::learn_file), tt_store);
}

void switch_learning() {
  note_who_switched_learning();
  reload_learning();
}

// Analysis mode switches learning on for its duration unless the user had switched it on. Before
// preparation the switch alone is made: the preparation reads the file, and no table was loaded
// that could be saved.
void switch_learning_for_analysis() {
  const bool analysing = option_bool(option_id::uci_analyse_mode);
  if (analysing && !option_bool(option_id::learning)) {
    option_set(option_id::learning, "true");
    if (session.ready) {
      learn_clear();
      learn_read(option_text(option_id::learn_file), tt_store);
    }
  }
  if (!analysing && !session.learning_explicit && option_bool(option_id::learning)) {
    if (session.ready) learn_save(option_text(option_id::learn_file));
    option_set(option_id::learning, "false");
  }
}

// The tables changed: the current position's sums are recomputed with them.
void rebuild_pst() {
  pst_build();
  board_psq_sums(session.position);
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
void nalimov_directories() {
  if (!egtb_path(option_text(option_id::nalimov_path)))
    option_set(option_id::nalimov_path, nalimov_path_text());
}
void nalimov_cache() { nalimov_cache_alloc(option_int(option_id::nalimov_cache)); }

// Castling is written in the new notation from the next line on (a GUI sets the mode before it
// sends the position, whose KQkq the mode reads too).
void castle_text() {
  session.castling = notation_of(option_bool(option_id::uci_chess960), session.position);
}

// `prepared` runs once the engine is prepared, `unprepared` before (nullptr: nothing). An option
// whose reaction waits for the preparation, which reads it then, has nothing before it.
struct option_reaction {
  option_id id;
  void (*prepared)();
  void (*unprepared)();
};

constexpr option_reaction no_reaction(option_id id) { return {id, nullptr, nullptr}; }
constexpr option_reaction at_once(option_id id, void (*act)()) { return {id, act, act}; }
constexpr option_reaction once_prepared(option_id id, void (*act)()) { return {id, act, nullptr}; }

constexpr option_reaction REACTIONS[] = {
    once_prepared(option_id::hash, resize_hash),
    once_prepared(option_id::clear_hash, clear_hash),
    at_once(option_id::nalimov_path, nalimov_directories),
    at_once(option_id::nalimov_cache, nalimov_cache),
    once_prepared(option_id::threads, restart_threads),
    no_reaction(option_id::ponder),
    no_reaction(option_id::own_book),
    no_reaction(option_id::multi_pv),
    no_reaction(option_id::uci_engine_about),
    no_reaction(option_id::uci_show_curr_line),
    no_reaction(option_id::uci_show_refutations),
    at_once(option_id::uci_analyse_mode, switch_learning_for_analysis),
    at_once(option_id::uci_chess960, castle_text),
    no_reaction(option_id::uci_limit_strength),
    no_reaction(option_id::uci_elo),
    once_prepared(option_id::book_file, book_load_reporting),
    no_reaction(option_id::book_mode),
    no_reaction(option_id::persistent_hash),
    no_reaction(option_id::time_allocation),
    no_reaction(option_id::move_overhead),
    no_reaction(option_id::uci_show_wdl),
    no_reaction(option_id::syzygy),
    no_reaction(option_id::syzygy_depth),
    at_once(option_id::syzygy_path, syzygy_directories),
    no_reaction(option_id::syzygy_50_move_rule),
    no_reaction(option_id::egtb),
    no_reaction(option_id::egtb_depth),
    {option_id::learning, switch_learning, note_who_switched_learning},  // who switched it, at once
    once_prepared(option_id::learn_file, reload_learning),
    at_once(option_id::material, material_all),
    at_once(option_id::piece_activity, term_activity),
    at_once(option_id::king_safety, term_king),
    at_once(option_id::pawn_structure, term_pawns),
    at_once(option_id::passed_pawns, term_passers),
    at_once(option_id::pawn, material_pawn),
    at_once(option_id::knight, material_knight),
    at_once(option_id::bishop, material_bishop),
    at_once(option_id::rook, material_rook),
    at_once(option_id::queen, material_queen),
    at_once(option_id::bishop_pair, material_pair),
    no_reaction(option_id::contempt_factor),
    no_reaction(option_id::log),
    at_once(option_id::evaluation, print_evaluation),
};

static_assert(option_rows_follow_handles(REACTIONS),
              "every option row needs its reaction, in table order");

void react(option_id id) {
  const option_reaction& r = REACTIONS[static_cast<int>(id)];
  void (*act)() = session.ready ? r.prepared : r.unprepared;
  if (act != nullptr) act();
}

bool is_button(option_id id) { return option_row_of(id).type == option_type::button; }

}  // namespace

void option_changed(option_id id) {
  if (!is_button(id)) react(id);
}

void button_pressed(option_id id) {
  if (is_button(id)) react(id);
}
