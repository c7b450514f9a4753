/*
 * Turns the text of a search limit into a time_control, and a time_control back into a tag. The
 * parsers share two strict readers, one for seconds and one for whole counts. Each parser writes
 * `tc` only after its checks have passed, starting from a fresh time_control so that nothing of an
 * earlier limit survives. A rejected text leaves `tc` as it was and puts a message in `error`.
 */
#include "time_control.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double MAX_SECONDS = 1e6;
constexpr long long MAX_COUNT = 1000000000000LL;
constexpr int MAX_DEPTH_LIMIT = 63;

// The whole text is a finite number in [0, MAX_SECONDS].
bool read_seconds(const std::string& text, double& value) {
  if (text.empty()) return false;
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  // strtod stops at the first character it cannot use, so `*end` must be the terminator: "10s"
  // stops at the 's' and is refused. The sign is tested on the text itself because strtod would
  // accept "+5".
  value = std::strtod(start, &end);
  return errno == 0 && end != start && *end == '\0' && std::isfinite(value) && value >= 0 &&
         value <= MAX_SECONDS && text[0] != '+' && text[0] != '-';
}

bool read_count(const std::string& text, long long& value) {
  // Thirteen digits are enough for MAX_COUNT and always fit a long long, so atoll cannot overflow.
  // The callers apply the tighter bounds.
  if (text.empty() || text.size() > 13) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::atoll(text.c_str());
  return true;
}

std::string number_text(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

}  // namespace

bool parse_clock(const std::string& text, time_control& tc, std::string& error) {
  // Set before any check, so the early returns for a malformed part need no message of their own.
  error = "time control '" + text + "' does not parse (expected [moves/]seconds[+increment])";
  std::string rest = text;
  int moves = 0;
  std::size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    long long count = 0;
    if (!read_count(rest.substr(0, slash), count) || count <= 0 || count > 1000) return false;
    moves = static_cast<int>(count);
    rest = rest.substr(slash + 1);
  }
  double base = 0, increment = 0;
  // "40/60+1" arrives here as "60+1" with moves = 40. Without a '+', npos makes substr take the
  // whole rest as the base.
  std::size_t plus = rest.find('+');
  if (!read_seconds(rest.substr(0, plus), base)) return false;
  if (plus != std::string::npos && !read_seconds(rest.substr(plus + 1), increment)) return false;
  // A zero base is accepted with an increment ("0+1"); "0+0" is not.
  if (base <= 0 && increment <= 0) {
    error = "time control '" + text + "' gives no time at all";
    return false;
  }
  tc = time_control{};
  tc.kind = limit_kind::clock;
  tc.base = base;
  tc.increment = increment;
  tc.moves = moves;
  error.clear();
  return true;
}

bool parse_move_time(const std::string& text, time_control& tc, std::string& error) {
  double seconds = 0;
  if (!read_seconds(text, seconds) || seconds <= 0) {
    error = "time per move '" + text + "' is not a positive number of seconds";
    return false;
  }
  tc = time_control{};
  tc.kind = limit_kind::move_time;
  tc.move_time = seconds;
  return true;
}

bool parse_count_limit(const std::string& text, limit_kind kind, time_control& tc,
                       std::string& error) {
  long long count = 0;
  const long long most = kind == limit_kind::depth ? MAX_DEPTH_LIMIT : MAX_COUNT;
  const char* what = kind == limit_kind::depth ? "depth" : "node count";
  if (!read_count(text, count) || count <= 0 || count > most) {
    error = std::string(what) + " '" + text + "' is not a whole number from 1 to " +
            std::to_string(most);
    return false;
  }
  tc = time_control{};
  tc.kind = kind;
  if (kind == limit_kind::depth) {
    tc.depth = static_cast<int>(count);
  } else {
    tc.nodes = count;
  }
  return true;
}

std::string time_control_tag(const time_control& tc) {
  switch (tc.kind) {
    case limit_kind::clock: {
      std::string tag;
      if (tc.moves > 0) tag.append(std::to_string(tc.moves)).append("/");
      tag.append(number_text(tc.base));
      if (tc.increment > 0) tag.append("+").append(number_text(tc.increment));
      return tag;
    }
    default:
      return "-";
  }
}
