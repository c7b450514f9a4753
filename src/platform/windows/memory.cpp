#include "platform/memory.h"

#include <malloc.h>

#include <cstdint>

// Large pages on Windows need a privilege most users lack, so blocks are plain aligned heap
// memory there.
void* large_block_alloc(std::size_t bytes) {
  if (bytes > SIZE_MAX - LARGE_BLOCK_ALIGNMENT) return nullptr;
  return _aligned_malloc(bytes == 0 ? 1 : bytes, LARGE_BLOCK_ALIGNMENT);
}

void large_block_free(void* block) { _aligned_free(block); }
