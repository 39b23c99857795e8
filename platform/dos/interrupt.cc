/*
 * Carries out INT 21h with the program's registers and brings back what DOS left in them.
 * last_dos_error makes its own request instead of going through call_dos, which saves no segment
 * registers.
 */
#include "platform/dos/interrupt.h"

namespace quillmar {

bool call_dos(Registers& registers) {
  // Widened so that the upper halves of the 32-bit registers go in as zero.
  std::uint32_t ax = registers.ax;
  std::uint32_t bx = registers.bx;
  std::uint32_t cx = registers.cx;
  std::uint32_t dx = registers.dx;
  std::uint32_t si = registers.si;
  std::uint32_t di = registers.di;
  bool carry = false;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di)
               :
               : "memory");
  registers = {static_cast<std::uint16_t>(ax), static_cast<std::uint16_t>(bx),
               static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(dx),
               static_cast<std::uint16_t>(si), static_cast<std::uint16_t>(di)};
  return carry;
}

// The request changes DS and ES as well as every general register but AX.
unsigned last_dos_error() {
  std::uint32_t ax = 0x5900;
  std::uint32_t bx = 0;
  asm volatile(
      "push %%ds\n\t"
      "push %%es\n\t"
      "int $0x21\n\t"
      "pop %%es\n\t"
      "pop %%ds"
      : "+a"(ax), "+b"(bx)
      :
      : "ecx", "edx", "esi", "edi", "memory", "cc");
  return ax & 0xFFFF;
}

std::uint16_t offset_of(const void* address) {
  // The low 16 bits are the whole offset, as the program lies within one 64 KiB segment.
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(address));
}

}  // namespace quillmar
