// Drives build/match as a user would: bad input gives a named message and a failing status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fake_engine.h"

namespace {

struct run_result {
  // Stays -1 when the pipe cannot be opened, which matches none of the expected statuses.
  int status = -1;
  std::string output;  // standard output and standard error
};

// The command goes through the shell, which splits the arguments at blanks. The redirection at the
// end merges both streams, so a message is found whichever one it was written to.
run_result run(const std::string& arguments) {
  const std::string command = std::string(VORNAK_BUILD_DIR) + "/match " + arguments + " 2>&1";
  run_result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  // Called only after the loop has read to the end of the output. Closing the pipe earlier could
  // cut the program off while it is still writing and change its exit status.
  int status = pclose(pipe);
  // The wait status packs more than the exit code, so it has to be unpacked before it is compared
  // with small numbers such as 2.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string temp_path(const char* name) {
  return std::string(VORNAK_BUILD_DIR) + "/match_cli_" + name;
}

// Builds one --engine group. The moves travel in a single arg= word, so this helper suits one
// move; an empty string adds no argument at all.
std::string scripted(const std::string& name, const std::string& moves) {
  return "--engine cmd=bash arg=" + fake::script_path() + " name=" + name +
         (moves.empty() ? "" : " arg=" + moves);
}

TEST(MatchCommandLine, BadInputIsNamedAndFails) {
  const std::string bad_openings = temp_path("bad_openings.epd");
  {
    // The inner scope closes the file, and so flushes it, before the program is started to read
    // it.
    std::ofstream out(bad_openings);
    out << "# two good lines, then a broken one\n"
        << "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n"
        << "4k3/8/8/8/8/8/4P3/4K3 w - - id \"epd\";\n"
        << "4k3/8/8/8/8/8/4P3/4KK2 w - - 0 1\n";
  }
  const std::string engines = scripted("a", "e2e4") + " " + scripted("b", "e7e5");
  const struct {
    const char* name;
    std::string arguments;
    // The rows expect 2 for a faulty command line, 1 for an openings file that cannot be used, 3
    // for an engine that cannot be used and 0 for help.
    int status;
    const char* message;
  } cases[] = {
      {"time control", engines + " --tc ten+1", 2, "time control 'ten+1' does not parse"},
      {"openings line", engines + " --openings " + bad_openings, 1, "bad_openings.epd:4: bad FEN"},
      {"missing openings", engines + " --openings /nonexistent/file", 1, "cannot open"},
      {"engine missing", "--engine cmd=/nonexistent/prog name=ghost " + scripted("b", ""), 3,
       "engine 'ghost' cannot be used"},
      {"engine mute",
       "--engine cmd=bash arg=" + fake::script_path() +
           " arg=--no-uciok name=mute --start-timeout 0.5 " + scripted("b", ""),
       3, "engine 'mute' cannot be used: no 'uciok'"},
      {"one engine", scripted("a", ""), 2, "two engines are needed"},
      {"games", engines + " --games zero", 2, "--games needs a positive whole number"},
      {"time margin", engines + " --timemargin -1", 2, "--timemargin needs a non-negative number"},
      {"hang timeout", engines + " --hang-timeout 0", 2, "--hang-timeout needs a positive number"},
      {"unknown flag", engines + " --frobnicate 3", 2, "unknown argument '--frobnicate'"},
      {"third engine", engines + " --engine cmd=x", 2, "more than two engines"},
      {"engine setting", "--engine frob", 2, "engine setting 'frob' is not KEY=VALUE"},
      {"no command", "--engine name=x", 2, "an --engine needs cmd=PROGRAM"},
      {"help", "--help", 0, "usage: match --engine cmd=PROGRAM"},
  };
  for (const auto& c : cases) {
    run_result r = run(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
  }
}

TEST(MatchCommandLine, PlaysGamesInParallelAndSummarises) {
  // Both engines stalemate at once from this position: every game is a draw.
  const std::string openings = temp_path("stalemate.epd");
  const std::string pgn = temp_path("games.pgn");
  // Games left in this file by an earlier run must not add to the count at the end of the test.
  std::remove(pgn.c_str());
  {
    std::ofstream out(openings);
    out << "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1\n";
  }
  // Both engines get the same move because they may play either colour: whichever has White finds
  // f1f7 in its script, and Black never has to move.
  run_result r =
      run(scripted("one", "f1f7") + " " + scripted("two", "f1f7") +
          " --depth 1 --games 4 --concurrency 2 --openings " + openings + " --pgn " + pgn);
  ASSERT_EQ(r.status, 0) << r.output;
  // With two games running at once the order of finishing is not fixed, so each line is looked up
  // on its own rather than in sequence.
  for (int game = 1; game <= 4; ++game) {
    EXPECT_NE(r.output.find("Finished game " + std::to_string(game) + " of 4"), std::string::npos)
        << r.output;
  }
  // Four draws give a score of 2 out of 4, or 0.500. With no spread between the results the Elo
  // margin is 0.0, and without a decisive game neither side is likelier to be the stronger, hence
  // 50.0 %.
  for (const char* part :
       {"Score of one vs two: 0 - 0 - 4  [0.500] 4", "one: 0 wins, 4 draws, 0 losses",
        "Elo difference: 0.0 +/- 0.0", "LOS: 50.0 %", "Draw by stalemate"}) {
    EXPECT_NE(r.output.find(part), std::string::npos) << part << "\n" << r.output;
  }
  std::ifstream in(pgn);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t games = 0;
  // Each game opens with one Event tag, so counting the tags counts the games. Starting the next
  // search at at + 1 steps past the tag just found; without that the loop would never end.
  for (std::size_t at = text.find("[Event "); at != std::string::npos;
       at = text.find("[Event ", at + 1)) {
    ++games;
  }
  EXPECT_EQ(games, 4u) << text;
  EXPECT_NE(text.find("[FEN \"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1\"]"), std::string::npos);
}

}  // namespace
