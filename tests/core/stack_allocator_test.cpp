#include "core/stack_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace HalvorineCore;

TEST(StackAllocatorBase, HandsOutAlignedRunsFromItsBlocks)
    {
    StackAllocatorBase<64> arena;
    EXPECT_EQ(arena.Blocks(), 0u);
    auto* a = static_cast<std::byte*>(arena.Allocate(3, 1));
    auto* b = static_cast<std::byte*>(arena.Allocate(8, 8));
    EXPECT_EQ(arena.Blocks(), 1u);
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    std::memset(a, 1, 3);
    std::memset(b, 2, 8);

    // What does not fit opens a new block; a request larger than a block gets one of its own.
    arena.Allocate(60, 1);
    EXPECT_EQ(arena.Blocks(), 2u);
    void* big = arena.Allocate(1000, 16);
    EXPECT_EQ(arena.Blocks(), 3u);
    std::memset(big, 3, 1000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 16, 0u);
    arena.Allocate(1, 1);
    EXPECT_EQ(arena.Blocks(), 4u);
    EXPECT_EQ(arena.Allocate(0, 1) != nullptr, true);

    arena.Clear();
    EXPECT_EQ(arena.Blocks(), 0u);
    }

TEST(StackAllocatorBase, ResetKeepsAStandardFirstBlockForReuse)
    {
    StackAllocatorBase<64> arena;
    auto* first = static_cast<std::byte*>(arena.Allocate(40, 8));
    arena.Allocate(40, 8);
    EXPECT_EQ(arena.Blocks(), 2u);
    arena.Reset();
    EXPECT_EQ(arena.Blocks(), 1u);
    // The kept block is handed out again from its start.
    EXPECT_EQ(arena.Allocate(40, 8), first);
    EXPECT_EQ(arena.Blocks(), 1u);

    // A first block of its own size (one large request) is not kept.
    StackAllocatorBase<64> large;
    large.Allocate(1000, 8);
    large.Reset();
    EXPECT_EQ(large.Blocks(), 0u);
    }
