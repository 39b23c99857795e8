#include "platform/dos/heap.h"

#include <algorithm>
#include <cstdint>

namespace quillmar::dos {

namespace {

// Every block starts with a word that holds its size, header included, a
// multiple of kAlignment; its lowest bit tells a block in use.
using Header = std::size_t;
constexpr std::size_t kAlignment = alignof(Header) > 4 ? alignof(Header) : 4;
constexpr Header kInUse = 1;
constexpr std::size_t kSmallestBlock = 2 * sizeof(Header);

std::uintptr_t begin_ = 0;
std::uintptr_t top_ = 0;  // blocks lie from begin_ to top_, the rest is untouched
std::uintptr_t limit_ = 0;
// The highest top_ ever: bench/dos-memory-peak reads it from outside.
std::uintptr_t highest_top_ = 0;

std::uintptr_t aligned(std::uintptr_t address) {
  return (address + kAlignment - 1) & ~(kAlignment - 1);
}

Header& header_at(std::uintptr_t address) {
  return *reinterpret_cast<Header*>(address);
}

std::size_t size_of(Header header) {
  return header & ~kInUse;
}

// A free block takes in the free blocks that follow it.
void merge_free_after(std::uintptr_t block) {
  for (;;) {
    std::uintptr_t next = block + header_at(block);
    if (next >= top_ || header_at(next) & kInUse) return;
    header_at(block) += header_at(next);
  }
}

void* use(std::uintptr_t block, std::size_t need) {
  std::size_t size = size_of(header_at(block));
  if (size - need >= kSmallestBlock) {
    header_at(block + need) = size - need;
    size = need;
  }
  header_at(block) = size | kInUse;
  return reinterpret_cast<void*>(block + sizeof(Header));
}

void* carve(std::size_t need) {
  if (limit_ - top_ < need) return nullptr;
  std::uintptr_t block = top_;
  top_ += need;
  header_at(block) = need;
  highest_top_ = std::max(highest_top_, top_);
  return use(block, need);
}

}  // namespace

void start_heap(void* begin, void* limit) {
  begin_ = top_ = highest_top_ = aligned(reinterpret_cast<std::uintptr_t>(begin));
  limit_ = std::max(begin_, reinterpret_cast<std::uintptr_t>(limit) & ~(kAlignment - 1));
}

// First fit; free blocks at the top give their room back to the untouched rest.
void* take_memory(std::size_t size) {
  if (size > limit_ - begin_) return nullptr;
  std::size_t need = std::max(kSmallestBlock, aligned(size + sizeof(Header)));
  for (std::uintptr_t block = begin_; block < top_; block += size_of(header_at(block))) {
    if (header_at(block) & kInUse) continue;
    merge_free_after(block);
    if (block + header_at(block) >= top_) {
      top_ = block;
      break;
    }
    if (header_at(block) >= need) return use(block, need);
  }
  return carve(need);
}

void give_back_memory(void* pointer) {
  if (!pointer) return;
  std::uintptr_t block = reinterpret_cast<std::uintptr_t>(pointer) - sizeof(Header);
  header_at(block) &= ~kInUse;
}

std::size_t heap_high_water() {
  return highest_top_ > begin_ ? highest_top_ - begin_ : 0;
}

}  // namespace quillmar::dos
