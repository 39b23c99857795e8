// The DOS program's heap, on an arena of the test's own: blocks lie apart
// within it, what is given back is taken again, neighbours that are free
// merge, and a request it cannot meet gets null, never a block past its end.
#include "platform/dos/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace quillmar::dos {
namespace {

constexpr std::size_t kArena = 4096;
alignas(16) unsigned char arena[kArena];

std::uintptr_t address(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block);
}

class DosHeap : public ::testing::Test {
 protected:
  void SetUp() override { start_heap(arena, arena + kArena); }
};

TEST_F(DosHeap, BlocksLieApartWithinTheArena) {
  std::vector<std::pair<unsigned char*, std::size_t>> blocks;
  for (std::size_t size : {1, 3, 4, 17, 100, 255, 8})
    blocks.emplace_back(static_cast<unsigned char*>(take_memory(size)), size);
  unsigned char mark = 1;
  for (auto& [block, size] : blocks) {
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(address(block) % alignof(std::size_t), 0u);
    EXPECT_GE(block, arena);
    EXPECT_LE(block + size, arena + kArena);
    std::memset(block, mark++, size);
  }
  mark = 1;
  for (auto& [block, size] : blocks) {
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(block[i], mark) << "overwritten";
    ++mark;
  }
}

TEST_F(DosHeap, WhatCannotBeMetIsNull) {
  EXPECT_EQ(take_memory(kArena), nullptr);
  EXPECT_EQ(take_memory(SIZE_MAX), nullptr);
  EXPECT_EQ(take_memory(SIZE_MAX - 2), nullptr);
  std::vector<void*> taken;
  while (void* block = take_memory(100)) taken.push_back(block);
  EXPECT_GT(taken.size(), 30u);
  EXPECT_LE(address(taken.back()) + 100, address(arena + kArena));
  give_back_memory(taken[taken.size() / 2]);
  EXPECT_EQ(take_memory(100), taken[taken.size() / 2]);
  EXPECT_EQ(take_memory(100), nullptr);
}

TEST_F(DosHeap, FreeNeighboursMergeAndALargeBlockIsSplit) {
  void* a = take_memory(100);
  void* b = take_memory(100);
  void* c = take_memory(100);
  void* last = take_memory(8);  // keeps a, b and c from the top
  give_back_memory(a);
  give_back_memory(b);
  void* both = take_memory(200);
  EXPECT_EQ(both, a) << "a and b merged";
  give_back_memory(both);
  void* small = take_memory(20);
  EXPECT_EQ(small, a);
  void* rest = take_memory(100);
  EXPECT_GT(address(rest), address(small));
  EXPECT_LT(address(rest), address(c)) << "the rest of the split block";
  (void)last;
}

TEST_F(DosHeap, TheTopGivenBackServesALargerBlockAndTheHighWaterStays) {
  void* a = take_memory(100);
  void* b = take_memory(1000);
  std::size_t high = heap_high_water();
  EXPECT_GE(high, 1100u);
  give_back_memory(b);
  void* larger = take_memory(2000);
  EXPECT_EQ(larger, b);
  EXPECT_GT(heap_high_water(), high);
  give_back_memory(larger);
  give_back_memory(a);
  EXPECT_NE(take_memory(kArena - 64), nullptr) << "everything came back";
}

}  // namespace
}  // namespace quillmar::dos
