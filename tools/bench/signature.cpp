/*
 * Turns a bench signature into lines of a keyword and its numbers, and back. What signature_text
 * writes, signature_read accepts; the reader also allows the keywords in another order, as long as
 * the positions count up from 1.
 */
#include "signature.h"

#include <fstream>
#include <sstream>

bool signature_read(const std::string& path, bench_signature& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot open the signature file";
    return false;
  }
  out = bench_signature{};
  std::string line;
  int number = 0;
  bool have_total = false;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    // Stays false for an unknown keyword, so a misspelt line is an error and is not skipped.
    bool ok = false;
    if (key == "depth") {
      ok = static_cast<bool>(words >> out.depth) && out.depth > 0;
    } else if (key == "total") {
      ok = static_cast<bool>(words >> out.total);
      have_total = ok;
    } else if (key == "position") {
      std::size_t index = 0;
      long long nodes = 0;
      // The index must be the next one: after two positions only 3 is accepted, so gaps and
      // repeats are refused.
      ok = static_cast<bool>(words >> index >> nodes) && index == out.nodes.size() + 1;
      if (ok) out.nodes.push_back(nodes);
    }
    if (!ok) {
      error = path + ":" + std::to_string(number) + ": cannot read '" + line + "'";
      return false;
    }
  }
  // A depth of 0 can only mean that no depth line was read, since the loop refuses "depth 0".
  if (out.depth == 0 || !have_total || out.nodes.empty()) {
    error = path + ": the depth, the total or the positions are missing";
    return false;
  }
  return true;
}

std::string signature_text(const bench_signature& signature) {
  std::string text =
      "# Bench signature: regenerate with build/bench --record FILE after a deliberate change of\n"
      "# search or evaluation behaviour, and say why in the commit.\n";
  text += "depth " + std::to_string(signature.depth) + "\n";
  for (std::size_t i = 0; i < signature.nodes.size(); ++i) {
    text += "position " + std::to_string(i + 1) + " " + std::to_string(signature.nodes[i]) + "\n";
  }
  text += "total " + std::to_string(signature.total) + "\n";
  return text;
}
