// The checked allocator. my_malloc never returns null: a block the system refuses is fatal, so it
// serves what the engine cannot run without. Tables that can do with less (or without) ask with
// allocation_try and report the refusal themselves.
#pragma once

#include <cstddef>

void* my_malloc(std::size_t size);
// Null when the system refuses; allocation_failure_text() then says why.
void* allocation_try(std::size_t size);
void my_free(void* memory);
// The system's text for the last refused allocation ("Cannot allocate memory").
const char* allocation_failure_text();
// Notes a refusal by another allocator (the large blocks of the platform layer), errno telling why.
void allocation_failure_note();
