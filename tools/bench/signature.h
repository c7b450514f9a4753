// The recorded bench signature: the depth and the node count of every position and in total.
#pragma once

#include <string>
#include <vector>

struct bench_signature {
  int depth = 0;
  std::vector<long long> nodes;  // per position, in list order
  long long total = 0;
};

// Lines "depth D", "total N" and "position I N" (1-based); '#' starts a comment line.
bool signature_read(const std::string& path, bench_signature& out, std::string& error);
std::string signature_text(const bench_signature& signature);
