// platform/jump.h on the x86-64 build machine, so that the stop by jumps,
// which only DOS builds use, runs under the unit tests too: the registers
// the System V calling convention keeps across a call, the stack pointer
// and the return address.
#include "platform/jump.h"

extern "C" {
[[noreturn]] void quillmar_jump_to(quillmar::JumpPoint* point);
// Where the program runs under AddressSanitizer: the frames a jump leaves
// are made usable again, as it does for longjmp.
[[gnu::weak]] void __asan_handle_no_return();
}

namespace quillmar {

void quillmar_jump_back(JumpPoint* point) {
  if (__asan_handle_no_return) __asan_handle_no_return();
  quillmar_jump_to(point);
}

}  // namespace quillmar

asm(R"(
  .pushsection .text
  .globl quillmar_set_jump_point
quillmar_set_jump_point:
  movq %rbx, 0(%rdi)
  movq %rbp, 8(%rdi)
  movq %r12, 16(%rdi)
  movq %r13, 24(%rdi)
  movq %r14, 32(%rdi)
  movq %r15, 40(%rdi)
  leaq 8(%rsp), %rax
  movq %rax, 48(%rdi)
  movq (%rsp), %rax
  movq %rax, 56(%rdi)
  xorl %eax, %eax
  ret

  .globl quillmar_jump_to
quillmar_jump_to:
  movq 0(%rdi), %rbx
  movq 8(%rdi), %rbp
  movq 16(%rdi), %r12
  movq 24(%rdi), %r13
  movq 32(%rdi), %r14
  movq 40(%rdi), %r15
  movq 48(%rdi), %rsp
  movl $1, %eax
  jmpq *56(%rdi)
  .popsection
)");
