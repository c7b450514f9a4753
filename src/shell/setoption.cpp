// The "setoption" command: the name and value split, the option named, and its reaction run.
#include "shell/setoption.h"

#include <cstdio>
#include <cstring>

#include "common/options.h"
#include "common/output.h"
#include "platform/stdin_reader.h"
#include "shell/option_reactions.h"
#include "shell/session.h"

namespace {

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
  std::snprintf(session.option_name, sizeof session.option_name, "%.*s",
                static_cast<int>(length - mark), name);
  option_id id;
  return length == mark || option_named(session.option_name, id);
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
    if (option_named(name, id)) {
      button_pressed(id);
    } else if (!names_option_with_empty_value(name)) {
      say_no_such_option(name);
    }
    return;
  }
  if (value_at < name_at) return;
  // The name ends at the blank before "value "; the value runs to the end of the line.
  std::size_t length = value_at > name ? static_cast<std::size_t>(value_at - name) - 1 : 0;
  if (length >= sizeof session.option_name) length = sizeof session.option_name - 1;
  std::memcpy(session.option_name, name, length);
  session.option_name[length] = '\0';
  option_id id;
  if (!option_named(session.option_name, id)) {
    say_no_such_option(session.option_name);
    return;
  }
  // An empty value changes nothing, and the option reacts all the same.
  option_set(id, value_at + VALUE_MARK);
  option_changed(id);
}
