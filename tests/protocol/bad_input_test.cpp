// Hostile input on build/vornak: each row is an input and the outcome it must have (a fatal exit
// with its message, or an answer or silence), and after every input that does not end the process
// the engine must still answer: "readyok", the position it should hold, and a legal bestmove.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "referee.h"
#include "support/engine_process.h"

namespace {

using clock_type = std::chrono::steady_clock;

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The en passant field is "-" although the pawn has just moved two squares: no black pawn could
// take on e3. FENs are compared as exact text, so this matters.
const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
constexpr double ANSWER_SECONDS = 20.0;  // generous: the sanitizer build is slow

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Five blanks separate the six fields and seven slashes the eight ranks. The blanks are counted
// first because the second test needs one: without a blank, find() gives npos and the end of its
// range would lie before the start of the line.
bool looks_like_fen(const std::string& line) {
  return std::count(line.begin(), line.end(), ' ') == 5 &&
         std::count(line.begin(), line.begin() + static_cast<long>(line.find(' ')), '/') == 7;
}

bool has_legal_move(const std::string& fen) {
  board b;
  board_from_fen(b, fen.c_str());
  move_list list;
  generate_legal_moves(list, b);
  return list.size > 0;
}

bool is_legal(const std::string& move, const std::string& fen) {
  game_position game;
  game_start(game, fen);
  const bool lower_case = std::none_of(move.begin(), move.end(), ::isupper);
  return lower_case && game_play(game, move);
}

// The word after "bestmove", or "" when the line is no bestmove line.
std::string bestmove_of(const std::string& line) {
  // The prefix with its blank is 9 characters long, so "bestmove e2e4 ponder e7e5" leaves "e2e4
  // ponder e7e5" and then "e2e4". Without a second blank, find() gives npos and substr takes the
  // whole rest.
  if (line.rfind("bestmove ", 0) != 0) return "";
  const std::string rest = line.substr(9);
  return rest.substr(0, rest.find(' '));
}

// Reads up to the bestmove; fails the test when none comes within the time.
std::string await_bestmove(engine_process& engine, const std::string& what,
                           double seconds = ANSWER_SECONDS) {
  // Lines can arrive without a bestmove among them, so the last one is tested as well as the
  // count. The failure is recorded without leaving the test, and the caller then gets "".
  const std::vector<std::string> lines = engine.read_until("bestmove", seconds);
  EXPECT_TRUE(!lines.empty() && lines.back().rfind("bestmove", 0) == 0)
      << what << ": no bestmove; stderr: " << engine.error_text();
  return lines.empty() ? "" : bestmove_of(lines.back());
}

// The position the engine holds, from the first line of "debug eval".
std::string shown_fen(engine_process& engine) {
  engine.send("debug eval");
  std::string line;
  while (engine.read_line(line, ANSWER_SECONDS)) {
    // Other lines in front of the FEN are passed over. What follows it stays unread until a later
    // read_until runs across it on the way to its own word.
    if (looks_like_fen(line)) return line;
  }
  return "";
}

// In mate or stalemate there is nothing to play, and the one accepted answer is "0000". The
// position is looked at first, so that "0000" is not taken for granted where a legal move exists.
void expect_legal(const std::string& move, const std::string& fen, const std::string& what) {
  if (!has_legal_move(fen)) {
    EXPECT_EQ(move, "0000") << what;
  } else {
    EXPECT_TRUE(is_legal(move, fen)) << what << ": bestmove " << move << " in " << fen;
  }
}

// After a hostile input: readyok, the expected position, a legal bestmove, a clean quit.
void expect_still_answers(engine_process& engine, const std::string& fen, const std::string& what) {
  // Sends "quit" at the end, so this must be the last use of an engine. The bestmove is judged in
  // the position the engine shows, not in the expected one: a wrong position is then reported as
  // just that, without a misleading complaint about the move. A missing "readyok" leaves only this
  // function, and the calling test goes on.
  engine.send("isready");
  const std::vector<std::string> ready = engine.read_until("readyok", ANSWER_SECONDS);
  ASSERT_TRUE(!ready.empty() && ready.back() == "readyok")
      << what << ": no readyok; stderr: " << engine.error_text();
  const std::string shown = shown_fen(engine);
  EXPECT_EQ(shown, fen) << what;
  engine.send("go depth 2");
  expect_legal(await_bestmove(engine, what), shown, what);
  engine.send("quit");
  EXPECT_EQ(engine.wait(ANSWER_SECONDS), 0) << what;
}

// Lines the engine printed before answering "isready" (when the input itself held `ready_answers`
// "isready" commands, their "readyok" lines are part of the output).
std::vector<std::string> output_before_ready(engine_process& engine, int ready_answers = 0) {
  // This "isready" comes after the ones in the input, so its "readyok" is the last of
  // ready_answers + 1. With ready_answers = 1 two stretches are read and joined, the final
  // "readyok" is dropped, and the one belonging to the input stays in the result.
  engine.send("isready");
  std::vector<std::string> lines;
  for (int i = 0; i <= ready_answers; ++i) {
    const std::vector<std::string> part = engine.read_until("readyok", ANSWER_SECONDS);
    lines.insert(lines.end(), part.begin(), part.end());
  }
  EXPECT_TRUE(!lines.empty() && lines.back() == "readyok") << engine.error_text();
  if (!lines.empty()) lines.pop_back();
  // Lines with this prefix do not count as a reply, so an engine that printed nothing else gives
  // an empty list.
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("Vornak Ascend", 0) == 0; }),
              lines.end());
  return lines;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// One row of the tables whose input must end the process. The input may hold several commands with
// line feeds between them, as the learn file rows do.
struct fatal_case {
  std::string input;
  std::string message;  // standard error, exactly
};

struct refused_case {
  std::string input;
  std::string answer;  // the one line printed before "readyok"
};

// A bad FEN or an illegal position is refused with its reason, its move list with it; the
// position before stands and the engine goes on.
TEST(BadInput, MalformedFensAreRefusedAndThePositionBeforeStands) {
  const std::string bad_fen = "info string board_from_fen(): bad FEN (pos=";
  const std::string illegal = "info string board_init_list(): illegal position";
  const refused_case cases[] = {
      {"position fen ", bad_fen + "0)"},
      {"position fen foo", bad_fen + "0)"},
      {"position fen moves e7e5", bad_fen + "0)"},  // an empty FEN
      {"position fen 8/8/8 w - - 0 1", bad_fen + "5)"},
      {"position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", bad_fen + "18)"},
      {"position fen rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", bad_fen + "17)"},
      {"position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1", bad_fen + "20)"},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1 moves e1g1", bad_fen + "27)"},
      {"position fen 4k3/8/8/3pP3/8/8/8/4K3 b - e6 0 1", bad_fen + "28)"},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - z9 0 1", bad_fen + "24)"},
      {"position fen 4k3/8/8/8/8/8/8/4K3", bad_fen + "19)"},
      {"position fen " + std::string(60000, 'q'), bad_fen + "8)"},
      {"position fen 4k3\r/8/8/8/8/8/8/4K3 w - - 0 1", bad_fen + "3)"},
      {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", illegal},
      {"position fen 4k3/8/8/8/8/8/8/3KK3 w - - 0 1 moves e1e2", illegal},
      {"position fen 3Pk3/8/8/8/8/8/8/4K3 w - - 0 1", illegal},
      {"position fen 4k3/8/8/8/8/8/PPPPPPPP/P3K3 w - - 0 1", illegal},
      {"position fen 4k3/8/8/8/8/8/8/4K2r b - - 0 1", illegal},  // the side not to move in check
  };
  for (const refused_case& c : cases) {
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send("position startpos moves e2e4");
    engine.send(c.input);
    const std::vector<std::string> lines = output_before_ready(engine);
    EXPECT_EQ(lines, std::vector<std::string>{c.answer}) << c.input.substr(0, 80);
    expect_still_answers(engine, AFTER_E4, c.input.substr(0, 80));
    EXPECT_EQ(engine.error_text(), "") << c.input.substr(0, 80);
  }
}

struct missing_argument_case {
  std::string input;
  std::string message;  // the one info string it prints
  int bestmoves;        // bestmove lines it ends with (after a "stop")
};

// A word without its argument is dropped with a message: every "go" still ends with exactly one
// bestmove (a search without limits, or an infinite or pondering one, on "stop").
TEST(BadInput, MissingArgumentsAreDroppedWithTheirMessage) {
  const std::string go = "info string parse_go(): missing argument: ";
  const missing_argument_case cases[] = {
      {"go depth", go + "depth ignored", 1},
      {"go wtime 1000 btime", go + "btime ignored", 1},
      {"go movetime   ", go + "movetime ignored", 1},
      {"go searchmoves", go + "searchmoves ignored", 1},
      {"go depth 2 nodes", go + "nodes ignored", 1},
      {"go infinite mate", go + "mate ignored", 1},
      {"go ponder wtime 1000 winc", go + "winc ignored", 1},
      {"go movestogo", go + "movestogo ignored", 1},
      {"debug speed", "info string parse_debug(): Missing argument", 0},
      {"debug   speed   ", "info string parse_debug(): Missing argument", 0},
  };
  for (const missing_argument_case& c : cases) {
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send(c.input);
    const std::vector<std::string> said = engine.read_until(c.message, ANSWER_SECONDS);
    ASSERT_TRUE(!said.empty() && said.back() == c.message)
        << c.input << ": no message; stderr: " << engine.error_text();
    engine.send("stop");
    std::vector<std::string> lines = output_before_ready(engine);
    lines.insert(lines.begin(), said.begin(), said.end());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("bestmove ", 0) == 0; }),
              c.bestmoves)
        << c.input;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.message), 1) << c.input;
    for (const std::string& line : lines) {
      const std::string move = bestmove_of(line);
      if (!move.empty()) expect_legal(move, START, c.input);
    }
    expect_still_answers(engine, START, c.input);
    EXPECT_EQ(engine.error_text(), "") << c.input;
  }
}

// A learning file that cannot be used is named with the reason, and the engine goes on.
TEST(BadInput, UnusableLearnFilesAreNamedAndTheEngineGoesOn) {
  const refused_case cases[] = {
      {"setoption name LearnFile value /\nsetoption name Learning value true",
       "info string learn_read(): not a regular file; learning goes on without the file \"/\""},
      {"setoption name LearnFile value /nonexistent/dir/learn.bin\n"
       "setoption name Learning value true",
       "info string learn_save(): fopen(): No such file or directory; learning goes on without "
       "the file \"/nonexistent/dir/learn.bin\""},
  };
  for (const refused_case& c : cases) {
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send(c.input);
    EXPECT_EQ(output_before_ready(engine), std::vector<std::string>{c.answer}) << c.input;
    expect_still_answers(engine, START, c.input);
    EXPECT_EQ(engine.error_text(), "") << c.input;
  }
}

// Input, resulting position and complaint of one "position" command. Moves in front of a refused
// token stay played: "e2e4 e2e4" ends in AFTER_E4 with the second e2e4 refused, while a bad first
// token leaves the starting position of the command.
struct position_case {
  std::string input;
  std::string fen;      // the position the engine must hold afterwards
  std::string refused;  // the token named by "info string illegal move", or ""
};

TEST(BadInput, PositionsWithOddClocksAndMoveTokens) {
  const std::string shuffle = repeated(" g1f3 g8f6 f3g1 f6g8", 525);  // 2100 plies, back to start
  // The half-move clock goes on counting from the value in the FEN: 2047 and two king moves give
  // 2049, and 525 rounds of four knight moves give 2100. The last field is 1 in all expected FENs,
  // however many moves were played. A FEN behind "moves" still counts, and e2e4 is refused there
  // because that board has no pawn on e2.
  const position_case cases[] = {
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 99999 1", "4k3/8/8/8/8/8/8/4K3 w - - 99999 1", ""},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1",
       "4k3/8/8/8/8/8/8/4K3 w - - 1048576 1", ""},  // clamped, the history bounded
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - -7 -3", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", ""},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 2047 1 moves e1e2 e8e7",
       "8/4k3/8/8/8/8/4K3/8 w - - 2049 1", ""},
      {"position startpos moves" + shuffle,
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 2100 1", ""},
      {"position startpos moves e2e5", START, "e2e5"},
      {"position startpos moves e7e5", START, "e7e5"},  // the other side's move
      {"position startpos moves 0000", START, "0000"},
      {"position startpos moves e2e4 e2e4", AFTER_E4, "e2e4"},
      {"position startpos moves e2e4x", START, "e2e4x"},
      {"position startpos moves e2", START, "e2"},
      {"position startpos moves E2E4", START, "E2E4"},
      {"position startpos moves e2e4qq", START, "e2e4qq"},
      {"position startpos moves a1a1", START, "a1a1"},
      {"position startpos moves e1g1", START, "e1g1"},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8Q", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1",
       "a7a8Q"},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1",
       "a7a8"},
      {"position startpos moves e2e4 \x01\x02\x7f\xff", AFTER_E4, "\x01\x02\x7f\xff"},
      {"position startpos   moves    e2e4   ", AFTER_E4, ""},
      {"position moves e2e4 fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
       "e2e4"},
      {"position", START, ""},  // no blank: not a position command
  };
  for (const position_case& c : cases) {
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send(c.input);
    const std::vector<std::string> said = output_before_ready(engine);
    const std::string what = c.input.substr(0, 80);
    if (c.refused.empty()) {
      EXPECT_TRUE(said.empty()) << what << ": " << (said.empty() ? "" : said[0]);
    } else {
      // Exactly one line is wanted: the first refused token ends the list, so later tokens must
      // not add complaints of their own. The check is fatal because the next one reads said[0].
      ASSERT_EQ(said.size(), 1u) << what;
      EXPECT_EQ(said[0],
                "info string illegal move " + c.refused + ": rest of the move list ignored")
          << what;
    }
    expect_still_answers(engine, c.fen, what);
  }
}

struct option_case {
  std::vector<std::string> input;
  int multipv_lines;                // lines of a depth-1 search of the start position afterwards
  std::vector<std::string> said{};  // lines printed before "readyok"
};

// Values out of range are quiet; an option the engine does not have is named as such.
TEST(BadInput, OptionsAtBelowAndBeyondTheirRangesAreQuiet) {
  const std::string huge(60000, 'v');
  // The answer naming the huge option, cut to the output buffer.
  const std::string no_huge = ("info string No such option: " + huge).substr(0, 4095);
  const option_case cases[] = {
      {{"setoption name MultiPV value 0"}, 1},
      {{"setoption name MultiPV value -1"}, 1},
      {{"setoption name MultiPV value 256"}, 20},
      {{"setoption name MultiPV value 257"}, 20},
      {{"setoption name MultiPV value 99999999999999999999"}, 20},
      {{"setoption name MultiPV value -99999999999999999999"}, 1},
      {{"setoption name MultiPV value true"}, 1},
      {{"setoption name MultiPV value 3", "setoption name MultiPV value"}, 3},  // empty: unchanged
      {{"setoption name MultiPV value 3", "setoption name multipv value 0x10"}, 1},
      {{"setoption name MultiPV value " + huge}, 1},
      {{"setoption name Hash value 0"}, 1},
      {{"setoption name Hash value 3"}, 1},
      {{"setoption name Hash value -1"}, 1},
      {{"setoption name Hash value abc"}, 1},
      {{"setoption name Hash value 4"}, 1},
      {{"setoption name Threads value 0"}, 1},
      {{"setoption name Threads value 999999"}, 1},
      {{"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value -5"}, 1},
      {{"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 99999999"}, 1},
      {{"setoption name Contempt Factor value 2147483648"}, 1},
      {{"setoption name Contempt Factor value -2147483649"}, 1},
      {{"setoption name Time Allocation value -400"}, 1},
      {{"setoption name Ponder value 17"}, 1},
      {{"setoption name OwnBook value maybe"}, 1},
      {{"setoption name Clear Hash value 5"}, 1},
      {{"setoption name BookFile value " + huge}, 1},
      {{"setoption name LearnFile value " + huge}, 1},
      // The path is read whole and names no directory: no tables, said at setoption only (the
      // preparation leaves the list in force alone).
      {{"setoption name SyzygyPath value " + huge},
       1,
       {"info string Found 0 tablebases with up to 0-man."}},
      {{"setoption name NalimovPath value " + huge}, 1},
      {{"setoption name " + huge + " value 1"}, 1, {no_huge}},
      {{"setoption name " + huge}, 1, {no_huge}},
      {{"setoption name No Such Option value 1"},
       1,
       {"info string No such option: No Such Option"}},
      {{"setoption name UCI_Opponent value none 2800 computer x"},
       1,
       {"info string No such option: UCI_Opponent"}},
      {{"setoption name Foo value"}, 1, {"info string No such option: Foo value"}},
      {{"setoption name"}, 1},
      {{"setoption name  value"}, 1},
      {{"setoption value 3 name MultiPV"}, 1},
      {{"setoption"}, 1},
      {{"setoption "}, 1},
      {{"setoption name Material value -99999", "setoption name King Safety value 99999"}, 1},
      {{"setoption name Pawn Structure value -1", "setoption name Passed Pawns value 9999999"}, 1},
      {{"setoption name Piece Activity value 401", "setoption name Pawn value -1",
        "setoption name Knight value 4000000000", "setoption name Bishop value 1e3",
        "setoption name Rook value 12abc", "setoption name Queen value 0",
        "setoption name Bishop Pair value -400"},
       1},
      {{"setoption name NalimovCache value 0", "setoption name NalimovCache value 99999"}, 1},
      {{"setoption name Syzygy Depth value -1", "setoption name EGTB Depth value 21"}, 1},
      {{"setoption name Syzygy value off", "setoption name EGTB value 0"}, 1},
      {{"setoption name BookMode value Blitz"}, 1},
      {{"setoption name BookMode value random"}, 1},
      {{"setoption name BookFile value /nonexistent/book.bin"}, 1},  // no book, no message
      {{"setoption name Persistent Hash value maybe"}, 1},
      {{"setoption name UCI_EngineAbout value " + huge}, 1},
      {{"setoption name Log value perhaps"}, 1},
  };
  for (const option_case& c : cases) {
    const std::string what = c.input.back().substr(0, 80);
    engine_process engine;
    ASSERT_TRUE(engine.started());
    for (const std::string& line : c.input) engine.send(line);
    EXPECT_EQ(output_before_ready(engine), c.said) << what;
    engine.send("go depth 1");
    const std::vector<std::string> lines = engine.read_until("bestmove", ANSWER_SECONDS);
    ASSERT_FALSE(lines.empty()) << what;
    int most = 0;
    for (const std::string& line : lines) {
      int number = 0;
      if (std::sscanf(line.c_str(), "info multipv %d", &number) == 1) most = std::max(most, number);
    }
    EXPECT_EQ(most, c.multipv_lines) << what;
    expect_legal(bestmove_of(lines.back()), START, what);
    expect_still_answers(engine, START, what);
  }
}

struct go_case {
  std::string input;
  bool ends_by_itself;  // else the search runs until "stop"
};

TEST(BadInput, GoWithNegativeZeroHugeAndNonNumericLimits) {
  // A number too large for its type must act as a very large limit and not wrap to a small or
  // negative one: with 99999999999999999999 as their only limit, the rows for wtime, movetime,
  // depth and nodes run until "stop". A negative node count also leaves the search open, while a
  // negative depth, mate or time ends it. Search moves that cannot be played must still lead to a
  // legal bestmove.
  const go_case cases[] = {
      {"go movetime 0", true},
      {"go movetime -5", true},
      {"go movetime -99999999999999999999", true},
      {"go movetime abc", true},
      {"go movetime 5x", true},
      {"go wtime 0 btime 0", true},
      {"go wtime -100 btime -100", true},
      {"go wtime abc btime abc", true},
      {"go wtime 1 winc -99999999999", true},
      {"go wtime 1000 winc 99999999999999999999 movestogo -3", true},  // a clock of 1 s: no time
      {"go wtime 99999999999999999999", false},
      {"go movetime 99999999999999999999", false},
      {"go depth 0", true},
      {"go depth -3", true},
      {"go depth 99999999999999999999", false},
      {"go depth 2 depth 1", true},
      {"go mate 0", true},
      {"go mate -4", true},
      {"go mate 99999999999", false},
      {"go nodes 1", true},
      {"go nodes -1", false},
      {"go nodes 99999999999999999999", false},
      {"go movestogo 99999999999 wtime 3000", true},
      {"go unknownword 7 depth 1", true},
      {"go ", false},
      {"go depth 2 searchmoves e2e4 e2e4 e2e4", true},
      {"go depth 2 searchmoves 0000", true},
      {"go depth 2 searchmoves e7e5 a1a1 zz9 \x01\xff", true},
      {"go depth 2 searchmoves" + repeated(" e2e4 d2d4", 200), true},
      {"go depth 2 searchmoves e2e4 infinite", true},  // the word after searchmoves is a move
  };
  for (const go_case& c : cases) {
    const std::string what = c.input.substr(0, 80);
    engine_process engine;
    ASSERT_TRUE(engine.started());
    // Waiting for "readyok" keeps the start-up of the engine out of the 0.3 seconds in which an
    // open search must stay silent.
    engine.send("isready");
    engine.read_until("readyok", ANSWER_SECONDS);
    engine.send(c.input);
    std::string best;
    // A search that ends by itself gets the full time to answer. An open one must first show no
    // bestmove during a short wait, and then give one after "stop".
    if (c.ends_by_itself) {
      best = await_bestmove(engine, what);
    } else {
      std::string line;
      EXPECT_FALSE(engine.read_until("bestmove", 0.3).back().rfind("bestmove", 0) == 0)
          << what << ": ended by itself";
      engine.send("stop");
      best = await_bestmove(engine, what);
    }
    expect_legal(best, START, what);
    expect_still_answers(engine, START, what);
  }
}

// The command word needs a blank behind it, and a tab does not serve. "go " with a blank starts an
// open search in the table above; these three lines must start none, or its output would turn up
// before "readyok".
TEST(BadInput, GoWithoutABlankIsNoCommand) {
  engine_process engine;
  ASSERT_TRUE(engine.started());
  engine.send("go");
  engine.send("godepth 1");
  engine.send("go\tdepth\t1");
  EXPECT_TRUE(output_before_ready(engine).empty());
  expect_still_answers(engine, START, "go");
}

struct line_case {
  std::string input;
  std::vector<std::string> answer;  // lines printed before the final "readyok"
};

TEST(BadInput, LongLinesCarriageReturnsAndNulBytes) {
  const std::string nul(1, '\0');
  // A line is split after 65535 bytes and the rest is read as a line of its own: 65535 letters and
  // "isready" give one junk line and one command, and 131070 is twice that length. One carriage
  // return at the end is dropped, so "isready\r" is answered and "isready\r\r" is not. A NUL byte
  // ends the text: "isready" in front of it counts, behind it does not.
  const line_case cases[] = {
      {std::string(65535, 'x'), {}},
      {std::string(65535, 'x') + "isready", {"readyok"}},
      {std::string(65534, 'x') + "\r", {}},
      {std::string(65536, 'x') + "\r", {}},
      {std::string(300000, 'y'), {}},
      {std::string(131070, 'z') + "isready\r", {"readyok"}},
      {"isready\r", {"readyok"}},
      {"isready\r\r", {}},
      {"\risready", {}},
      {"isready" + nul + "junk", {"readyok"}},
      {nul + "isready", {}},
      {"is" + nul + "ready", {}},
      {"isready ", {}},
      {" isready", {}},
      {"ISREADY", {}},
      {"", {}},
      {"\r", {}},
      {std::string(1000, ' '), {}},
      {std::string(2000, '\t'), {}},
      {"\x01\x02\x03\x7f\x80\xff", {}},
      {"uci" + nul, {}},  // the listing, checked by its own test
  };
  for (const line_case& c : cases) {
    const std::string what = c.input.substr(0, 40);
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send(c.input);
    // The size serves as the number of "isready" commands in the input, which holds because the
    // answers in the table consist of "readyok" lines only. Another kind of answer would make
    // output_before_ready wait for a "readyok" that does not come.
    const int ready_answers = static_cast<int>(c.answer.size());
    std::vector<std::string> said = output_before_ready(engine, ready_answers);
    // Both sides are std::string, so the NUL byte takes part in the comparison. The empty answer
    // of this row is not compared; only the end of the listing is checked here.
    if (c.input == "uci" + nul) {
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said.back(), "uciok");
    } else {
      EXPECT_EQ(said, c.answer) << what;
    }
    expect_still_answers(engine, START, what);
  }
}

// If the carriage return stayed on the line, the last token would be "e2e4\r" and would be refused
// like "e2e4x". The bestmove and the position shown at the end both depend on the move having been
// played.
TEST(BadInput, PositionAndGoLinesWithCarriageReturns) {
  engine_process engine;
  ASSERT_TRUE(engine.started());
  engine.send("position startpos moves e2e4\r");
  engine.send("go depth 2\r");
  expect_legal(await_bestmove(engine, "go depth 2\\r"), AFTER_E4, "go depth 2\\r");
  expect_still_answers(engine, AFTER_E4, "position with \\r");
}

// "stop", "ponderhit" and "quit" at random moments of searches of every kind.
TEST(BadInput, StopPonderhitAndQuitAtRandomMoments) {
  // The fixed seed repeats the same pauses in each run; where in the search they fall still
  // depends on the speed of the machine.
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> pause_ms(0, 40);
  const char* const searches[] = {
      "go infinite",    "go ponder wtime 2000 btime 2000", "go depth 30",
      "go movetime 30", "go wtime 500 btime 500",          "go depth 3"};
  engine_process engine;
  ASSERT_TRUE(engine.started());
  engine.send("position startpos moves e2e4 e7e5 g1f3");
  const std::string fen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 1";
  for (int round = 0; round < 36; ++round) {
    const std::string go = searches[round % 6];
    engine.send(go);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    // The remainders 6, 4 and 5 mix the kinds of search with the kinds of interruption. Round 1
    // sends "ponderhit" to the ponder search and lets its clock end it, round 5 sends it to the
    // depth 3 search and adds a "stop", and round 3 stops the movetime search twice. The infinite
    // search falls on even rounds, so it gets "stop" and cannot hang.
    const bool ponderhit = round % 4 == 1;
    engine.send(ponderhit ? "ponderhit" : "stop");
    if (ponderhit && go.find("wtime") == std::string::npos) {
      engine.send("stop");  // without a clock the search goes on after ponderhit
    }
    if (round % 5 == 3) engine.send("stop");  // a stop too many is ignored
    const std::string best = await_bestmove(engine, go);
    expect_legal(best, fen, go);
    engine.send("ponderhit");  // nothing pending: ignored
  }
  // One bestmove was read for each search, so a surplus one, or a complaint about a stray "stop"
  // or "ponderhit", would be left over and show up here.
  EXPECT_TRUE(output_before_ready(engine).empty());
  // "quit" ends the process, so each round needs an engine of its own. Eight rounds go through the
  // six searches once and then repeat the first two. The exit status must be 0 even if the search
  // is still running.
  for (int round = 0; round < 8; ++round) {
    engine_process quitting;
    ASSERT_TRUE(quitting.started());
    quitting.send("position startpos");
    quitting.send(searches[round % 6]);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    quitting.send("quit");
    const auto start = clock_type::now();
    EXPECT_EQ(quitting.wait(ANSWER_SECONDS), 0) << searches[round % 6];
    EXPECT_LT(seconds_since(start), ANSWER_SECONDS);
  }
  expect_still_answers(engine, fen, "after the random stops");
}

// The searchmoves aspiration loop: these never printed a bestmove, and lines of older depths
// were reported during later iterations.
TEST(BadInputRegression, SearchmovesSearchesEndAndReportTheirOwnDepth) {
  const struct {
    const char* fen;
    const char* go;
  } cases[] = {
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "go depth 4 searchmoves b4b2"},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "go depth 6 searchmoves b4b2 b4b3"},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
       "go depth 5 searchmoves junk"},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
       "go depth 5 searchmoves c4c5 d2d4 f3e5"},
  };
  for (const auto& c : cases) {
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send(std::string("position fen ") + c.fen);
    engine.send(c.go);
    const std::vector<std::string> lines = engine.read_until("bestmove", ANSWER_SECONDS);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back().rfind("bestmove", 0), 0u) << c.go << ": no bestmove";
    // Zero matches no real depth, so a multipv line printed before the first iteration is
    // announced fails as well.
    int iteration = 0;
    for (const std::string& line : lines) {
      int depth = 0;
      // A depth line without "seldepth" is taken as the start of an iteration, and the multipv
      // lines after it must carry the same depth: "info multipv 1 depth 2" after "info depth 3" is
      // a failure.
      if (std::sscanf(line.c_str(), "info depth %d", &depth) == 1 &&
          line.find("seldepth") == std::string::npos)
        iteration = depth;
      int number = 0;
      if (std::sscanf(line.c_str(), "info multipv %d depth %d", &number, &depth) == 2) {
        EXPECT_EQ(depth, iteration) << c.go << ": " << line;
      }
    }
    expect_legal(bestmove_of(lines.back()), c.fen, c.go);
    engine.send("quit");
    EXPECT_EQ(engine.wait(ANSWER_SECONDS), 0);
  }
}

// A first iteration of about a million nodes used to run to its end whatever the clock said.
TEST(BadInputRegression, TheHardLimitEndsAFirstIterationThatHasAMove) {
  const char* const fens[] = {
      "8/PK1n1ppp/3R2B1/rP3P2/P3R2p/P1pN1pBB/pP1b2Pp/4nBk1 b - - 0 1",
      "3r1rk1/1bp3p1/1p1bp1pp/p4n2/Pn1NNP1q/1P2P3/1BPK2QP/R4BR1 w - - 7 18",
  };
  for (const char* fen : fens) {
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send(std::string("position fen ") + fen);
    // The clock below is started only after "readyok", so that the time measured is that of the
    // search and not of the start-up.
    engine.send("isready");
    engine.read_until("readyok", ANSWER_SECONDS);
    const auto start = clock_type::now();
    engine.send("go movetime 5");
    const std::string best = await_bestmove(engine, fen);
    // The old behaviour took 2 s and 23 s here (Release build); the bound leaves room for the
    // sanitizer build, which is some ten times slower.
    EXPECT_LT(seconds_since(start), 2.0) << fen;
    expect_legal(best, fen, fen);
  }
}

// Two pawns and a queen giving check: the checker list was written past its end.
TEST(BadInputRegression, ThreeCheckersInASetUpPosition) {
  // The king on f4 is attacked by the pawns on e5 and g5 and by the queen on h2 along the diagonal
  // through g3. Play cannot lead to three checkers at once, but a FEN can, and it is accepted
  // because the side in check is the one to move.
  const char* const inputs[] = {
      "position fen 7k/8/8/4p1p1/5K2/8/7q/8 w - - 0 1",
  };
  for (const char* input : inputs) {
    engine_process engine;
    ASSERT_TRUE(engine.started());
    engine.send(input);
    engine.send("go depth 3");
    expect_legal(await_bestmove(engine, input), "7k/8/8/4p1p1/5K2/8/7q/8 w - - 0 1", input);
    // On f3 the king is out of reach of all three, so the move is legal. It must be played from
    // the same set-up position, giving Black the move and a half-move clock of 1.
    engine.send("position fen 7k/8/8/4p1p1/5K2/8/7q/8 w - - 0 1 moves f4f3");
    expect_still_answers(engine, "7k/8/8/4p1p1/8/5K2/7q/8 b - - 1 1", input);
  }
}

}  // namespace
