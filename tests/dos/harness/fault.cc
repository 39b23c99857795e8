// FAULT.COM: runs a DOS program with one of its requests meeting a failure
// of the medium, as DOS makes it known: DOS's critical-error handler (INT
// 24h) is called, and its answer followed.
//
//   FAULT FUNCTION COUNT ALLOWED CODE PROGRAM[ TAIL]
//
// FUNCTION (hex) is the INT 21h function (AH) to fail and COUNT (decimal)
// which of the program's requests of it; ALLOWED (hex) is what the handler
// finds in AH (bit 3: it may fail the request, bit 4 retry, bit 5 ignore;
// bit 0 for a write), CODE (hex) the critical error's code in DI. On the
// answer "fail" the request comes back refused with 83 (fail on INT 24h),
// as DOS's does; on "ignore" it goes on to DOS unchanged. An answer that
// was not allowed, and "retry" or "abort", which would have DOS ask again
// or end the program, end the program at once with status 254. FAULT ends
// with the program's exit status.
#include "tests/dos/harness/exec.h"

using namespace dos_harness;

DOS_HARNESS_START

extern "C" {
Byte fault_function;
Word fault_countdown;
Byte fault_allowed;
Word fault_code;
Byte fault_answer;
Word fault_old_vector[2];  // offset, segment
void fault_hook();
}

// In front of DOS's INT 21h for the program's run; keeps every register
// that DOS would.
asm(R"(
  .text
  .globl fault_hook
fault_hook:
  cmpb %cs:fault_function, %ah
  jne 2f
  decw %cs:fault_countdown
  jnz 2f
  pushw %ax
  pushw %di
  movb %cs:fault_allowed, %ah
  movb $2, %al
  movw %cs:fault_code, %di
  int $0x24
  movb %al, %cs:fault_answer
  popw %di
  popw %ax
  cmpb $0, %cs:fault_answer
  jne 1f
  testb $0x20, %cs:fault_allowed
  jnz 2f
  jmp 3f
1:
  cmpb $3, %cs:fault_answer
  jne 3f
  testb $0x08, %cs:fault_allowed
  jz 3f
  movw $0x53, %ax
  sti
  stc
  lretw $2
2:
  ljmpw *%cs:fault_old_vector
3:
  movw $0x4cfe, %ax
  int $0x21
)");

namespace {

Word number(const char* text, Word base) {
  Word value = 0;
  for (; *text; ++text) {
    char c = *text;
    Word digit = c >= 'A' ? (c | 0x20) - 'a' + 10 : c - '0';
    value = value * base + digit;
  }
  return value;
}

Word word_at(int* at, Word base) {
  char word[80];
  *at = next_word(*at, word);
  return number(word, base);
}

void hook_dos() {
  Word offset, segment;
  asm volatile("push %%es\n\tint $0x21\n\tmov %%es, %%cx\n\tpop %%es"
               : "=b"(offset), "=c"(segment)
               : "a"(0x3521)
               : "cc", "memory");
  fault_old_vector[0] = offset;
  fault_old_vector[1] = segment;
  dos(0x2521, 0, 0, offset_of(reinterpret_cast<const void*>(&fault_hook)));
}

void unhook_dos() {
  asm volatile("push %%ds\n\tmov %%cx, %%ds\n\tint $0x21\n\tpop %%ds"
               :
               : "a"(0x2521), "d"(fault_old_vector[0]), "c"(fault_old_vector[1])
               : "cc", "memory");
}

}  // namespace

extern "C" [[noreturn]] void com_main() {
  read_own_tail();
  int at = 0;
  fault_function = static_cast<Byte>(word_at(&at, 16));
  fault_countdown = word_at(&at, 10);
  fault_allowed = static_cast<Byte>(word_at(&at, 16));
  fault_code = word_at(&at, 16);
  take_program(at);
  give_back_memory();
  hook_dos();
  exec_program();
  unhook_dos();
  if (exec_failed) exit_with(0xFF);
  exit_with(static_cast<Byte>(dos(0x4D00, 0, 0, 0).ax));
}
