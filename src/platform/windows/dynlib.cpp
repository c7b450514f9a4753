/*
 * Loads a library by name and looks up its symbols; a failed load gives null, which library_symbol
 * answers with null.
 */
#include "platform/dynlib.h"

#include <windows.h>

#include "platform/windows/wide_path.h"

library_handle library_open(const char* name) {
  const wchar_t* wide = wide_path(name);
  return wide == nullptr ? nullptr : LoadLibraryW(wide);
}

void* library_symbol(library_handle library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
