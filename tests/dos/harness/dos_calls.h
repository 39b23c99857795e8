#pragma once

// The few DOS and BIOS calls that the DOSBox harness and its probe make,
// written for clang's 16-bit code: CS, DS, ES and SS are the .COM's one
// segment, and memory in other segments is reached through ES.

namespace dos_harness {

using Word = unsigned short;
using Byte = unsigned char;

// The program segment prefix's command tail: its length at 80h, its bytes
// from 81h, ending in a carriage return.
inline constexpr Word kTailLength = 0x80;
inline constexpr Word kTailText = 0x81;

struct Result {
  Word ax;
  bool failed;  // carry set
};

inline Result dos(Word ax, Word bx, Word cx, Word dx) {
  Result result;
  asm volatile("int $0x21\n\tsetc %1"
               : "+a"(ax), "=qm"(result.failed), "+b"(bx), "+c"(cx), "+d"(dx)
               :
               : "cc", "memory");
  result.ax = ax;
  return result;
}

inline void bios_video(Word ax, Word bx, Word cx, Word dx) {
  asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "cc", "memory", "si", "di");
}

// A pointer's offset in the one segment.
inline Word offset_of(const void* pointer) {
  return static_cast<Word>(reinterpret_cast<unsigned long>(pointer));
}

inline Byte peek(Word segment, Word offset) {
  Byte value;
  asm volatile("mov %1, %%es\n\tmovb %%es:(%%bx), %0\n\tpush %%ds\n\tpop %%es"
               : "=q"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

inline void poke(Word segment, Word offset, Byte value) {
  asm volatile("mov %0, %%es\n\tmovb %2, %%es:(%%bx)\n\tpush %%ds\n\tpop %%es"
               :
               : "r"(segment), "b"(offset), "q"(value)
               : "memory");
}

[[noreturn]] inline void exit_with(Byte status) {
  dos(0x4C00 | status, 0, 0, 0);
  __builtin_unreachable();
}

}  // namespace dos_harness

// The .COM's entry at 100h: clears what the image leaves uninitialised and
// calls com_main; DOS has set up the stack at the segment's top.
#define DOS_HARNESS_START                     \
  extern "C" char __bss_start[], __bss_end[]; \
  extern "C" [[noreturn]] void com_main();    \
  asm(".section .start,\"ax\"\n"              \
      ".globl start\n"                        \
      "start:\n"                              \
      "  cld\n"                               \
      "  mov $__bss_start, %di\n"             \
      "  mov $__bss_end, %cx\n"               \
      "  sub %di, %cx\n"                      \
      "  xor %al, %al\n"                      \
      "  rep stosb\n"                         \
      "  call com_main\n"                     \
      ".text\n");
