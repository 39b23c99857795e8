// Where DOS starts the program: at offset 100h of its one segment, right
// after the program segment prefix, with CS, DS, ES and SS all holding that
// segment and SP at its top. The compiler's code takes addresses as 32-bit
// registers, so their upper halves are cleared first; DOS leaves the memory
// past the file as it finds it, so the zero-filled data is cleared here.
#include <cstddef>

#include "platform/dos/heap.h"

// Built freestanding, main is a function like any other.
int main(int argc, char** argv);

extern "C" {
using Constructor = void (*)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];

// The heap takes the memory between the top of the program's data and the
// stack's room; then the objects with static storage are made, and the
// program runs. Gives its exit status.
int quillmar_dos_run(std::size_t stack_pointer) {
  quillmar::dos::start_heap(stack_pointer);
  for (Constructor* each = __init_array_start; each != __init_array_end; ++each) (*each)();
  return main(0, nullptr);
}
}

asm(R"(
  .section .text.start, "ax", @progbits
  .globl _start
_start:
  cld
  movzwl %sp, %esp
  xorl %ebp, %ebp
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  movl %esp, %eax
  calll quillmar_dos_run
  movb $0x4c, %ah
  int $0x21
)");
