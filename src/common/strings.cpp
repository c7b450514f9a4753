/*
 * Compares and classifies C strings byte by byte without allocating, except for one helper that
 * replaces a heap string its caller owns.
 */
#include "common/strings.h"

#include <cctype>
#include <cstring>

#include "common/alloc.h"

bool string_equal_nocase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  // At least one text has ended here, so they match only if both have: "Log" against "Logs"
  // compares the terminator with 's' and fails.
  return *a == *b;
}

bool string_is_blank(const char* s) { return s == nullptr || *s == '\0'; }

bool string_holds_only_blanks(const char* s) {
  if (s == nullptr) return true;
  while (*s == ' ' || *s == '\t') ++s;
  return *s == '\0';
}

bool string_has_prefix(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

void string_replace_copy(char** owned, const char* text) {
  const std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(my_malloc(length + 1));
  std::memcpy(copy, text, length + 1);
  // Freed after the copy is made, so text may point into the old string.
  my_free(*owned);
  *owned = copy;
}

bool string_names_nothing(const char* s) {
  return string_is_blank(s) || string_equal_nocase(s, "<empty>");
}
