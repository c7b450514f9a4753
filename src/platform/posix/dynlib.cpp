/*
 * Opens libraries with dlopen and finds their exports with dlsym.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

library_handle library_open(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* library_symbol(library_handle library, const char* name) {
  // dlsym may take a null handle as RTLD_DEFAULT and search the whole process.
  if (library == nullptr) return nullptr;
  return dlsym(library, name);
}
