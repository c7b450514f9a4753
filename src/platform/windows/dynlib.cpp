/*
 * Loads a library by name and looks up its symbols; a null library gives a null symbol.
 */
#include "platform/dynlib.h"

#include <windows.h>

library_handle library_open(const char* name) { return LoadLibraryA(name); }

void* library_symbol(library_handle library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
