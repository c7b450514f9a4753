// The option table: every setting is a row named by a handle, its value text converted at each
// read. Code reads an option through its handle, so a misspelt option fails to compile, and so does
// a check option read as a number or a spin option read as a switch; names as text come only
// from the user ("setoption", the "uci" listing).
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

// One handle per row, in the order of the table (and of the "uci" listing).
enum class option_id : int {
  hash,
  clear_hash,
  nalimov_path,
  nalimov_cache,
  threads,
  ponder,
  own_book,
  multi_pv,
  uci_engine_about,
  uci_show_curr_line,
  uci_show_refutations,
  uci_analyse_mode,
  uci_chess960,
  uci_limit_strength,
  uci_elo,
  book_file,
  book_mode,
  persistent_hash,
  time_allocation,
  move_overhead,
  uci_show_wdl,
  syzygy,
  syzygy_depth,
  syzygy_path,
  syzygy_50_move_rule,
  egtb,
  egtb_depth,
  learning,
  learn_file,
  material,
  piece_activity,
  king_safety,
  pawn_structure,
  passed_pawns,
  pawn,
  knight,
  bishop,
  rook,
  queen,
  bishop_pair,
  contempt_factor,
  log,
  evaluation,
  count
};
inline constexpr int OPTION_COUNT = static_cast<int>(option_id::count);

// The UCI type word of a row.
enum class option_type { spin, check, string, combo, button };

struct option_row {
  option_id id;
  const char* name;  // as announced; the user's name is matched without regard to case
  bool announced;    // listed by "uci"
  const char* default_text;
  option_type type;
  int min, max;         // the announced range of a spin option (both 0 for the other types)
  const char* choices;  // the "var ..." list of a combo option ("" for the other types)
};

inline constexpr option_row OPTION_ROWS[] = {
    {option_id::hash, "Hash", true, HASH_DEFAULT_TEXT, option_type::spin, HASH_MIN_MEGABYTES,
     HASH_MAX_MEGABYTES, ""},
    {option_id::clear_hash, "Clear Hash", true, "", option_type::button, 0, 0, ""},
    {option_id::nalimov_path, "NalimovPath", true, "<empty>", option_type::string, 0, 0, ""},
    {option_id::nalimov_cache, "NalimovCache", true, "8", option_type::spin, 1, 1024, ""},
    {option_id::threads, "Threads", true, "1", option_type::spin, 1, 16, ""},
    {option_id::ponder, "Ponder", true, "false", option_type::check, 0, 0, ""},
    {option_id::own_book, "OwnBook", true, "true", option_type::check, 0, 0, ""},
    {option_id::multi_pv, "MultiPV", true, "1", option_type::spin, 1, 256, ""},
    {option_id::uci_engine_about, "UCI_EngineAbout", true, AUTHORS_CREDIT, option_type::string, 0,
     0, ""},
    {option_id::uci_show_curr_line, "UCI_ShowCurrLine", true, "false", option_type::check, 0, 0,
     ""},
    {option_id::uci_show_refutations, "UCI_ShowRefutations", true, "false", option_type::check, 0,
     0, ""},
    {option_id::uci_analyse_mode, "UCI_AnalyseMode", true, "false", option_type::check, 0, 0, ""},
    {option_id::uci_chess960, "UCI_Chess960", true, "false", option_type::check, 0, 0, ""},
    {option_id::uci_limit_strength, "UCI_LimitStrength", true, "false", option_type::check, 0, 0,
     ""},
    {option_id::uci_elo, "UCI_Elo", true, "2600", option_type::spin, 1000, 2600, ""},
    {option_id::book_file, "BookFile", true, "book_small.bin", option_type::string, 0, 0, ""},
    {option_id::book_mode, "BookMode", true, "Normal", option_type::combo, 0, 0,
     "var Normal var Tournament var Random"},
    {option_id::persistent_hash, "Persistent Hash", true, "false", option_type::check, 0, 0, ""},
    {option_id::time_allocation, "Time Allocation", true, "100", option_type::spin, 0, WEIGHT_MAX,
     ""},
    {option_id::move_overhead, "Move Overhead", true, "10", option_type::spin, 0,
     MOVE_OVERHEAD_MAX_MS, ""},
    {option_id::uci_show_wdl, "UCI_ShowWDL", true, "false", option_type::check, 0, 0, ""},
    {option_id::syzygy, "Syzygy", true, "true", option_type::check, 0, 0, ""},
    {option_id::syzygy_depth, "Syzygy Depth", true, "4", option_type::spin, 0, 20, ""},
    {option_id::syzygy_path, "SyzygyPath", true, "<empty>", option_type::string, 0, 0, ""},
    {option_id::syzygy_50_move_rule, "Syzygy50MoveRule", true, "true", option_type::check, 0, 0,
     ""},
    {option_id::egtb, "EGTB", true, "true", option_type::check, 0, 0, ""},
    {option_id::egtb_depth, "EGTB Depth", true, "8", option_type::spin, 0, 20, ""},
    {option_id::learning, "Learning", true, "false", option_type::check, 0, 0, ""},
    {option_id::learn_file, "LearnFile", true, "learn.bin", option_type::string, 0, 0, ""},
    {option_id::material, "Material", true, "100", option_type::spin, 0, WEIGHT_MAX, ""},
    {option_id::piece_activity, "Piece Activity", true, "100", option_type::spin, 0, WEIGHT_MAX,
     ""},
    {option_id::king_safety, "King Safety", true, "100", option_type::spin, 0, WEIGHT_MAX, ""},
    {option_id::pawn_structure, "Pawn Structure", true, "100", option_type::spin, 0, WEIGHT_MAX,
     ""},
    {option_id::passed_pawns, "Passed Pawns", true, "100", option_type::spin, 0, WEIGHT_MAX, ""},
    {option_id::pawn, "Pawn", true, "100", option_type::spin, 0, WEIGHT_MAX, ""},
    {option_id::knight, "Knight", true, "100", option_type::spin, 0, WEIGHT_MAX, ""},
    {option_id::bishop, "Bishop", true, "100", option_type::spin, 0, WEIGHT_MAX, ""},
    {option_id::rook, "Rook", true, "100", option_type::spin, 0, WEIGHT_MAX, ""},
    {option_id::queen, "Queen", true, "100", option_type::spin, 0, WEIGHT_MAX, ""},
    {option_id::bishop_pair, "Bishop Pair", true, "100", option_type::spin, 0, WEIGHT_MAX, ""},
    {option_id::contempt_factor, "Contempt Factor", true, "0", option_type::spin, -1000, 1000, ""},
    {option_id::log, "Log", true, "false", option_type::check, 0, 0, ""},
    {option_id::evaluation, "Evaluation", false, "", option_type::button, 0, 0, ""},
};

// A table keyed by the handles holds one row for each, in handle order: row i carries handle i.
template <typename Row, int N>
consteval bool option_rows_follow_handles(const Row (&rows)[N]) {
  if (N != OPTION_COUNT) return false;
  for (int i = 0; i < N; ++i) {
    if (rows[i].id != static_cast<option_id>(i)) return false;
  }
  return true;
}
static_assert(option_rows_follow_handles(OPTION_ROWS),
              "the option rows and their handles disagree");

constexpr const option_row& option_row_of(option_id id) {
  return OPTION_ROWS[static_cast<int>(id)];
}

// Never defined: reached only while compiling a read of the wrong type, which it makes fail.
void option_read_as_another_type();

// A handle checked at compile time to name a row of type T.
template <option_type T>
struct typed_option {
  option_id id;
  consteval typed_option(option_id of) : id(of) {
    if (option_row_of(of).type != T) option_read_as_another_type();
  }
};
using check_option = typed_option<option_type::check>;
using spin_option = typed_option<option_type::spin>;

// Sets every row to its default; called once at start-up.
void options_init();
bool option_table_ready();

// True exactly for "true", "yes" or "1" in any case.
bool option_bool(check_option option);
// The value read as a decimal integer (as strtol, 0 without a number) limited to the row's
// announced range, so that no value can index past a table sized by it.
int option_int(spin_option option);
// The same, not limited: for the readers that give out-of-range values a meaning of their own.
int option_int_unclamped(spin_option option);
// The value as stored: a path, a combo's choice, or any row's text as "uci" shows it.
const char* option_text(option_id id);
// False, and nothing changed, for an empty text.
bool option_set(option_id id, const char* text);

// The row the user's name (any case) names; false when none does.
bool option_named(const char* name, option_id& id);
// False, and nothing changed, for an unknown name or an empty text.
bool option_set_text(const char* name, const char* text);

void announce_options();
