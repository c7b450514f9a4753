// Shared libraries loaded at run time by name, and their entry points looked up by name.
#pragma once

using library_handle = void*;

// Loads the library from the system's standard search path (or the given path when the name
// holds a slash; UTF-8, as every path in file_open.h); nullptr when it cannot be loaded. Loaded
// libraries are never unloaded.
library_handle library_open(const char* name);
// Address of the named export, or nullptr when the library has none by that name.
void* library_symbol(library_handle library, const char* name);
