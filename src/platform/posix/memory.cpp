/*
 * Allocates whole 2 MiB units on a 2 MiB boundary and advises the kernel to use huge pages.
 */
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

std::size_t round_up_to_alignment(std::size_t bytes) {
  // 3 MiB becomes 4 MiB, and a request of 0 still gets one unit.
  const std::size_t units = (bytes + LARGE_BLOCK_ALIGNMENT - 1) / LARGE_BLOCK_ALIGNMENT;
  return (units == 0 ? 1 : units) * LARGE_BLOCK_ALIGNMENT;
}

}  // namespace

void* large_block_alloc(std::size_t bytes) {
  // Keeps the sum in the rounding from wrapping to a tiny size.
  if (bytes > SIZE_MAX - LARGE_BLOCK_ALIGNMENT) return nullptr;
  const std::size_t size = round_up_to_alignment(bytes);
  void* block = std::aligned_alloc(LARGE_BLOCK_ALIGNMENT, size);
  if (block == nullptr) return nullptr;
#ifdef MADV_HUGEPAGE
  // Only advice: a kernel without transparent huge pages keeps small pages.
  madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void large_block_free(void* block) { std::free(block); }
