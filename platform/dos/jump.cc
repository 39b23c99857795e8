// Setting a place to come back to, and jumping back to it, for the stop
// (see platform/jump.h). The registers the compiler expects a call to keep
// are saved, with the stack pointer and the address the call returns to.
// The point comes in EAX, as the toolchain passes a first argument.
#include "platform/jump.h"

asm(R"(
  .text
  .globl quillmar_set_jump_point
quillmar_set_jump_point:
  movl %ebx, 0(%eax)
  movl %esi, 4(%eax)
  movl %edi, 8(%eax)
  movl %ebp, 12(%eax)
  leal 4(%esp), %ecx
  movl %ecx, 16(%eax)
  movl (%esp), %ecx
  movl %ecx, 20(%eax)
  xorl %eax, %eax
  retl

  .globl quillmar_jump_back
quillmar_jump_back:
  movl 0(%eax), %ebx
  movl 4(%eax), %esi
  movl 8(%eax), %edi
  movl 12(%eax), %ebp
  movl 16(%eax), %esp
  movl 20(%eax), %ecx
  movl $1, %eax
  jmpl *%ecx
)");
