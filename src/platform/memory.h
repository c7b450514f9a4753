// Large memory blocks for the big tables, backed by huge pages where the system
// offers them (fewer address-translation misses on random probes).
#pragma once

#include <cstddef>

// Alignment of every block: one huge page on x86-64, so each block starts on a page boundary.
inline constexpr std::size_t LARGE_BLOCK_ALIGNMENT = std::size_t{2} << 20;

// A block of at least `bytes` bytes aligned to LARGE_BLOCK_ALIGNMENT, or nullptr when the system
// refuses. The system is asked to back it with huge pages; without them it is still usable.
void* large_block_alloc(std::size_t bytes);
// Frees a block from large_block_alloc (nullptr is allowed).
void large_block_free(void* block);
