// The strict reader of the client sessions must refuse every line a client cannot read, and only
// those: each row is a script of commands ("> ...") and output lines, all accepted but the last,
// which must draw the named fault (or none).
#include "uci_reply_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Black to move after 1. e4, an analysis with W/D/L figures and current lines shown.
const std::vector<std::string> SEARCHING = {"> setoption name UCI_ShowWDL value true",
                                            "> setoption name UCI_ShowCurrLine value true",
                                            "> position startpos moves e2e4", "> go infinite"};
// A line the checker accepts once SEARCHING has been sent: 360 + 320 + 320 is 1000, wins are not
// below losses for a positive score, and e7e5 is legal for Black after e2e4. Rows about the
// bestmove start with it because a bestmove needs a scored line before it; change its first move
// and their "bestmove e7e5" no longer matches.
const std::string SCORED = "info depth 1 score cp 5 wdl 360 320 320 pv e7e5";
// The shortest opening that lets an option line or uciok be judged for its own sake. It has to
// stay above CASES: after_id() copies these strings while CASES is being initialised, and objects
// of one file are constructed in the order they are defined.
const std::string LISTED_ID[] = {"> uci", "id name Vornak Ascend 3.2.1", "id author someone"};

// One script for a fresh checker. The entries before the last are set-up and must draw no fault,
// so a row can prove a single fault, and that fault has to come from its last entry.
struct reply_case {
  const char* what;
  // When true, the row starts in an infinite search with Black to move, so its moves are Black's
  // and its scored lines must carry wdl. When false, the checker has been told nothing yet and the
  // script sends whatever commands it needs.
  bool searching;  // SEARCHING comes first
  std::vector<std::string> script;
  const char* fault;  // a part of the fault of the last entry; "" when it is accepted
};

// Turns the tail of a listing into a full script: {"id name again"} becomes "> uci", the two id
// lines and then "id name again", which is the second id name and so draws "id twice". The
// argument is a copy, so the insertion at its front changes nothing for the caller.
std::vector<std::string> after_id(std::vector<std::string> lines) {
  lines.insert(lines.begin(), std::begin(LISTED_ID), std::end(LISTED_ID));
  return lines;
}

// A refused row should break one rule and keep the others, or an earlier check may answer with
// another fault. The row about wdl against the score uses 500 + 300 + 200 = 1000 with cp -10, so
// the sum is right and just the sign is wrong. currmovenumber 21 is one more than the 20 moves
// Black has after e2e4.
const reply_case CASES[] = {
    {"a full line",
     true,
     {"info depth 5 seldepth 9 multipv 1 score cp 20 lowerbound wdl 400 300 300 nodes 1000 nps "
      "50000 time 20 tbhits 0 pv e7e5 g1f3"},
     ""},
    {"a current line", true, {"info time 1000 nodes 5 cpuload 990 currline 1 e7e5 g1f3 b8c6"}, ""},
    {"the null move in a current line",
     true,
     {"info currline 1 e7e5 0000 b8c6"},
     "move 0000 is not legal after e7e5"},
    {"a current line of a thread the search does not have",
     true,
     {"info currline 2 e7e5"},
     "currline of no thread"},
    {"a stale move in a current line",
     true,
     {"info currline 1 e7e5 e7e5"},
     "move e7e5 is not legal after e7e5"},
    {"a move of the side not to move",
     true,
     {"info depth 2 score cp 9 wdl 380 310 310 pv e2e4"},
     "move e2e4 is not legal at the root"},
    {"a move in upper case",
     true,
     {"info depth 2 score cp 9 wdl 380 310 310 pv e7e5 d1H5"},
     "move d1H5"},
    {"an empty line", true, {""}, "an empty line"},
    {"a double blank", true, {"info  depth 2"}, "a blank too many"},
    {"a trailing blank", true, {"info depth 2 "}, "a blank too many"},
    {"an unknown token", true, {"info depth 3 nodes 10 bogus 4"}, "unknown token bogus"},
    {"a key twice", true, {"info depth 2 depth 3"}, "depth twice"},
    {"a count with a leading zero", true, {"info nodes 012"}, "nodes without a count"},
    {"a negative count", true, {"info time -5"}, "time without a count"},
    {"wdl not summing to 1000",
     true,
     {"info depth 2 score cp 10 wdl 500 300 300 pv e7e5"},
     "wdl not summing to 1000"},
    {"wdl leaning against the score",
     true,
     {"info depth 2 score cp -10 wdl 500 300 200 pv e7e5"},
     "a negative score with more wins"},
    {"a mate short of 1000 wins",
     true,
     {"info depth 2 score mate 3 wdl 999 1 0 pv e7e5"},
     "a mate for the side to move"},
    {"wdl away from the score",
     true,
     {"info depth 2 wdl 400 300 300 score cp 10 pv e7e5"},
     "wdl not right after the score"},
    {"a score without wdl", true, {"info depth 2 score cp 10 pv e7e5"}, "without wdl"},
    {"a centipawn score in the mate range",
     true,
     {"info depth 2 score cp 31000 wdl 1000 0 0 pv e7e5"},
     "mate range"},
    {"mate 0", true, {"info depth 2 score mate 0 wdl 0 0 1000 pv e7e5"}, "mate distance"},
    {"a score without its line", true, {"info depth 2 score cp 10 wdl 400 300 300"}, "without pv"},
    {"a second line with MultiPV 1",
     true,
     {"info depth 2 multipv 2 score cp 1 wdl 340 330 330 pv e7e5"},
     "multipv beyond"},
    {"info string without text", true, {"info string"}, "info string without text"},
    {"a message with blanks of its own", false, {"info string eval =      +0.20"}, ""},
    {"a message after other fields", true, {"info depth 2 string deep"}, "string after other"},
    {"a message as a plain line", true, {"Book not found"}, "not a UCI reply"},
    {"an illegal current move",
     true,
     {"info currmove e2e4 currmovenumber 1"},
     "currmove: move e2e4 is not legal"},
    {"a current move number past the root moves",
     true,
     {"info currmove e7e5 currmovenumber 21"},
     "currmovenumber beyond"},
    {"hashfull above 1000", true, {"info hashfull 1001"}, "hashfull above 1000"},
    {"a cpuload above the one thread", true, {"info cpuload 1500"}, "cpuload above"},
    {"refutations not asked for", true, {"info refutation e7e5 g1f3"}, "refutation while"},
    {"the bestmove of an analysis before stop",
     true,
     {SCORED, "bestmove e7e5"},
     "before stop or ponderhit"},
    {"a bestmove and its ponder move", true, {SCORED, "> stop", "bestmove e7e5 ponder g1f3"}, ""},
    {"a ponder move that is not legal after the bestmove",
     true,
     {SCORED, "> stop", "bestmove e7e5 ponder e7e5"},
     "move e7e5 is not legal after e7e5"},
    {"a bestmove other than the line shown",
     true,
     {SCORED, "> stop", "bestmove c7c5"},
     "not the first move of the last line"},
    {"a bestmove with no line shown", true, {"> stop", "bestmove e7e5"}, "without a scored line"},
    {"a second bestmove",
     true,
     {SCORED, "> stop", "bestmove e7e5", "bestmove e7e5"},
     "a bestmove with no search running"},
    {"search output after the bestmove",
     true,
     {SCORED, "> stop", "bestmove e7e5", "info depth 2"},
     "no search running"},
    {"no line since the ponderhit",
     false,
     {"> position startpos", "> go ponder", "info depth 1 score cp 5 pv e2e4", "> ponderhit",
      "bestmove e2e4"},
     "without a scored line"},
    {"a ponder search after its ponderhit",
     false,
     {"> position startpos", "> go ponder", "info depth 1 score cp 5 pv e2e4", "> ponderhit",
      "info depth 2 score cp 9 pv d2d4 d7d5", "bestmove d2d4 ponder d7d5"},
     ""},
    {"wdl not asked for",
     false,
     {"> position startpos", "> go depth 1", "info depth 1 score cp 1 wdl 340 330 330 pv e2e4"},
     "wdl while UCI_ShowWDL is off"},
    {"MultiPV taken from the listing", false,
     after_id({"option name MultiPV type spin default 3 min 1 max 256", "uciok",
               "> position startpos", "> go infinite",
               "info depth 1 multipv 3 score cp 1 pv a2a3"}),
     ""},
    {"readyok without isready", false, {"readyok"}, "readyok without isready"},
    {"the banner at start-up", false, {"Vornak Ascend 3.2.1 x64 UCI by the developers"}, ""},
    {"the banner after a reply",
     false,
     {"> isready", "readyok", "Vornak Ascend 3.2.1 x64 UCI by the developers"},
     "not a UCI reply"},
    {"uciok without uci", false, {"uciok"}, "a listing line without uci"},
    {"uciok without id", false, {"> uci", "uciok"}, "uciok without id"},
    {"id twice", false, after_id({"id name again"}), "id twice"},
    {"an option before id",
     false,
     {"> uci", "option name Hash type spin default 16 min 4 max 64"},
     "option before id"},
    {"a spin default out of its range", false,
     after_id({"option name Hash type spin default 99 min 4 max 64"}), "outside its range"},
    {"a spin without max", false, after_id({"option name Hash type spin default 16 min 4"}),
     "spin without default, min and max"},
    {"a check default other than true and false", false,
     after_id({"option name Log type check default maybe"}), "check default not true or false"},
    {"a combo default not among its vars", false,
     after_id({"option name BookMode type combo default Fast var Normal var Random"}),
     "combo default not among its vars"},
    {"a combo of names with blanks", false,
     after_id({"option name Style type combo default Very Solid var Risky var Very Solid"}), ""},
    {"a button with a value", false, after_id({"option name Clear Hash type button default x"}),
     "button with a value"},
    {"a string with a blank in its value", false,
     after_id({"option name BookFile type string default my book.bin"}), ""},
    {"an option listed twice", false,
     after_id({"option name Hash type spin default 1 min 1 max 2",
               "option name hash type spin default 1 min 1 max 2"}),
     "listed twice"},
    {"an unknown option type", false, after_id({"option name Hash type number default 1"}),
     "unknown option type"},
};

// The rows share no state, since each builds its own script and its own checker. A wrong verdict
// on a last entry is reported and the loop goes on; a fault in the set-up entries ends the whole
// test, because ASSERT returns from the function.
TEST(UciReplyCheck, RefusesEveryLineAClientCannotReadAndOnlyThose) {
  for (const reply_case& c : CASES) {
    // A copy, so that appending the row's entries leaves SEARCHING as it was for the next row.
    std::vector<std::string> script = c.searching ? SEARCHING : std::vector<std::string>{};
    script.insert(script.end(), c.script.begin(), c.script.end());
    uci_check::reply_checker checker;
    // Declared outside the inner loop because the verdict on the last entry is read after it. Each
    // entry overwrites the one before.
    std::string fault;
    for (std::size_t i = 0; i < script.size(); ++i) {
      const std::string& entry = script[i];
      // rfind with position 0 can match at the start only, which makes it a prefix test. "> stop"
      // goes to command() as "stop"; anything else, the empty string included, goes to check() as
      // a line of output.
      fault = entry.rfind("> ", 0) == 0 ? checker.command(entry.substr(2)) : checker.check(entry);
      // The last entry is left out here, since its fault may be the one the row expects; it is
      // judged after the loop.
      if (i + 1 < script.size()) {
        ASSERT_EQ(fault, "") << c.what << ": \"" << entry << "\"";
      }
    }
    // The empty fault needs a branch of its own: find("") succeeds in every string, so the
    // substring test below would pass whatever the checker had said.
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, "") << c.what;
    } else {
      // A part is enough, so a row names the words that tell its fault from others, and the
      // checker may add details around them. The failure message prints the full fault.
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": got \"" << fault << "\"";
    }
  }
}

}  // namespace
