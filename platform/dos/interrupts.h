#pragma once

#include <cstdint>

namespace quillmar::dos {

// The registers a DOS or BIOS request takes and gives. Segment registers
// are left alone: DS, ES and SS all hold the program's one segment, which
// every pointer of the program is an offset into.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
  bool carry = false;  // DOS's sign of a refused request, with the code in AX
};

// The offset of a pointer within the program's segment.
inline std::uint16_t offset_of(const void* pointer) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

inline std::uint16_t with_high(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>(high << 8 | low);
}

inline std::uint8_t high_byte(std::uint16_t word) {
  return static_cast<std::uint8_t>(word >> 8);
}

inline std::uint8_t low_byte(std::uint16_t word) {
  return static_cast<std::uint8_t>(word);
}

// INT 21h, DOS's requests.
inline void call_dos(Registers& r) {
  asm volatile("int $0x21\n\tsetc %6"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di),
                 "=qm"(r.carry)
               :
               : "memory", "cc");
}

// INT 10h, the BIOS's video requests.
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
