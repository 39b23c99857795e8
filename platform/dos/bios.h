#pragma once

#include <cstdint>

#include "platform/dos/interrupt.h"

namespace quillmar::dos {

// The BIOS's video requests, and the memory outside the program's segment
// where the BIOS keeps its data and the text screen its cells.

inline std::uint16_t with_high(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>(high << 8 | low);
}

inline std::uint8_t high_byte(std::uint16_t word) {
  return static_cast<std::uint8_t>(word >> 8);
}

inline std::uint8_t low_byte(std::uint16_t word) {
  return static_cast<std::uint8_t>(word);
}

// INT 10h.
inline void call_video_bios(Registers& r) {
  asm volatile("int $0x10"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
               :
               : "memory", "cc");
}
// Memory outside the program's segment, through FS, which the compiler's
// own code never uses.
inline std::uint8_t far_byte(std::uint16_t segment, std::uint16_t offset) {
  std::uint8_t byte;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
               : "=q"(byte)
               : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
               : "memory");
  return byte;
}

inline std::uint16_t far_word(std::uint16_t segment, std::uint16_t offset) {
  std::uint16_t word;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0"
               : "=r"(word)
               : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
               : "memory");
  return word;
}

inline void put_far_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
  asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%k2)"
               :
               : "r"(segment), "r"(word), "r"(static_cast<std::uint32_t>(offset))
               : "memory");
}

}  // namespace quillmar::dos
