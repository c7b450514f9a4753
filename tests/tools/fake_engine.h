// Scripted fake engines and quick match settings for the match runner's tests.
#pragma once

#include <string>
#include <vector>

#include "match.h"

namespace fake {

inline std::string script_path() {
  return std::string(VORNAK_SOURCE_DIR) + "/tests/tools/fake_engines/scripted_uci.sh";
}

// The scripted engine under bash with the given flags and moves.
inline engine_config engine(const std::string& name, const std::vector<std::string>& args) {
  engine_config config;
  config.name = name;
  config.argv = {"bash", script_path()};
  for (const std::string& a : args) config.argv.push_back(a);
  return config;
}

inline std::string xboard_script_path() {
  return std::string(VORNAK_SOURCE_DIR) + "/tests/tools/fake_engines/scripted_xboard.sh";
}

// The scripted xboard engine under bash.
inline engine_config xboard_engine(const std::string& name, const std::vector<std::string>& args) {
  engine_config config;
  config.name = name;
  config.protocol = protocol_kind::xboard;
  config.argv = {"bash", xboard_script_path()};
  for (const std::string& a : args) config.argv.push_back(a);
  return config;
}

// Depth-limited games with short waits, one opening.
inline match_settings settings(const engine_config& first, const engine_config& second,
                               const std::string& fen, std::vector<std::string> moves = {}) {
  match_settings s;
  s.engines[0] = first;
  s.engines[1] = second;
  s.tc.kind = limit_kind::depth;
  s.tc.depth = 1;
  s.openings = {{fen, std::move(moves)}};
  s.hang_timeout = 1.0;
  s.start_timeout = 1.0;
  s.quit_grace = 0.5;
  return s;
}

}  // namespace fake
