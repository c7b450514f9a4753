// Large blocks: aligned to a huge page, writable over their whole requested size, refused when the
// size cannot be rounded.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(LargeBlock, AlignedAndWritableOverTheRequestedSize) {
  // A tiny block, one just under and one just over the alignment, and a table-sized block.
  const std::size_t sizes[] = {1, LARGE_BLOCK_ALIGNMENT - 16, LARGE_BLOCK_ALIGNMENT + 48,
                               (std::size_t{4} << 20) + 48};
  for (const std::size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    unsigned char* block = static_cast<unsigned char*>(large_block_alloc(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % LARGE_BLOCK_ALIGNMENT, 0u);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    large_block_free(block);
  }
}

TEST(LargeBlock, SizeThatCannotBeRoundedIsRefused) {
  EXPECT_EQ(large_block_alloc(SIZE_MAX), nullptr);
  EXPECT_EQ(large_block_alloc(SIZE_MAX - LARGE_BLOCK_ALIGNMENT / 2), nullptr);
  large_block_free(nullptr);  // allowed, like free
}

}  // namespace
