#pragma once

#include <cstddef>

namespace quillmar::dos {

// The program's own memory: what lies between the top of its data and the
// room kept for the stack below the stack pointer DOS gave it, within the one
// 64 KiB segment. operator new and delete take from it and give back to it.
inline constexpr std::size_t kStackRoom = 8 * 1024;

// The heap takes the memory from begin up to limit.
void start_heap(void* begin, void* limit);
// A block of at least `size` bytes; null when none is left.
void* take_memory(std::size_t size);
void give_back_memory(void* block);

// The most of the heap ever in use at once.
std::size_t heap_high_water();

}  // namespace quillmar::dos
