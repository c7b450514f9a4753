// Small string helpers of the command loop and the option table.
#pragma once

bool string_equal_nocase(const char* a, const char* b);
bool string_is_blank(const char* s);
// Blank, or nothing but blanks and tabs (what an interface may send for a field left empty).
bool string_holds_only_blanks(const char* s);
bool string_has_prefix(const char* s, const char* prefix);
// Frees *owned (if any) and stores a fresh heap copy of text.
void string_replace_copy(char** owned, const char* text);
// A blank text or "<empty>" (any case) names no file or directory.
bool string_names_nothing(const char* s);
