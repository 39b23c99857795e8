// platform/jump.h on the x86-64 build machine, so that the stop by jumps,
// which only DOS builds use, runs under the unit tests too: the registers
// the System V calling convention keeps across a call, the stack pointer
// and the return address.
#include "platform/jump.h"

asm(R"(
  .text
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

  .globl quillmar_jump_back
quillmar_jump_back:
  movq 0(%rdi), %rbx
  movq 8(%rdi), %rbp
  movq 16(%rdi), %r12
  movq 24(%rdi), %r13
  movq 32(%rdi), %r14
  movq 40(%rdi), %r15
  movq 48(%rdi), %rsp
  movl $1, %eax
  jmpq *56(%rdi)
  .section .note.GNU-stack, "", @progbits
)");
