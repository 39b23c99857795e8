#pragma once

// Running another program as the command shell would, for the harness
// programs that do (HARNESS.COM, FAULT.COM): their own tail read, the
// program's name and tail taken from it, the memory above the 64 KiB they
// live in given back, and EXEC (4B00h). A program includes it from its one
// source, which defines the names the EXEC's assembly uses.

#include "tests/dos/harness/dos_calls.h"

extern "C" {
dos_harness::Word exec_saved_sp;
dos_harness::Word exec_result;  // DOS's error when the EXEC failed
dos_harness::Byte exec_failed;
}

namespace dos_harness {

struct ExecBlock {
  Word environment;
  Word tail_offset, tail_segment;
  Word fcb1_offset, fcb1_segment;
  Word fcb2_offset, fcb2_segment;
};

inline char tail[128];
inline int tail_size;
inline char program_name[80];
inline char program_tail[130];  // length, up to 127 bytes, carriage return
inline Byte empty_fcb[37];
inline ExecBlock exec_block;

inline Word own_segment() {
  Word segment;
  asm("mov %%cs, %0" : "=r"(segment));
  return segment;
}

inline void read_own_tail() {
  tail_size = peek(own_segment(), kTailLength);
  for (int at = 0; at < tail_size; ++at) tail[at] = peek(own_segment(), kTailText + at);
}

// The next word of the tail from `at` on, after single blanks.
inline int next_word(int at, char* word) {
  while (at < tail_size && tail[at] == ' ') ++at;
  int length = 0;
  while (at < tail_size && tail[at] != ' ') word[length++] = tail[at++];
  word[length] = 0;
  return at;
}

// The program named in the tail from `at` on; the rest of the tail, from the
// blank after the name on, is its tail.
inline void take_program(int at) {
  at = next_word(at, program_name);
  int length = tail_size - at;
  program_tail[0] = static_cast<char>(length);
  for (int i = 0; i < length; ++i) program_tail[1 + i] = tail[at + i];
  program_tail[1 + length] = '\r';
}

// Gives back the memory above the 64 KiB this program lives in, for the
// program it runs.
inline void give_back_memory() {
  asm volatile(
      "mov %%cs, %%ax\n\tmov %%ax, %%es\n\tmov $0x4a00, %%ax\n\tint $0x21\n\tpush %%ds\n\tpop %%es"
      :
      : "b"(0x1000)
      : "ax", "cc", "memory");
}

// Runs the program taken. EXEC leaves no register but CS:IP reliably, so
// the stack is put back from CS before anything else runs.
inline void exec_program() {
  Word segment = own_segment();
  exec_block = {0,       offset_of(program_tail), segment, offset_of(empty_fcb),
                segment, offset_of(empty_fcb),    segment};
  asm volatile(
      "pushal\n\t"
      "push %%ds\n\t"
      "push %%es\n\t"
      "mov %%sp, %%cs:exec_saved_sp\n\t"
      "mov $0x4b00, %%ax\n\t"
      "int $0x21\n\t"
      "mov %%cs, %%bx\n\t"
      "mov %%bx, %%ss\n\t"
      "mov %%cs:exec_saved_sp, %%sp\n\t"
      "mov %%bx, %%ds\n\t"
      "setc %%cs:exec_failed\n\t"
      "mov %%ax, %%cs:exec_result\n\t"
      "pop %%es\n\t"
      "pop %%ds\n\t"
      "popal"
      :
      : "d"(program_name), "b"(&exec_block)
      : "memory", "cc");
}

}  // namespace dos_harness
