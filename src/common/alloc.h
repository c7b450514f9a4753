// The checked allocator: a failed allocation is fatal, so callers never see a null block.
#pragma once

#include <cstddef>

void* my_malloc(std::size_t size);
void my_free(void* memory);
