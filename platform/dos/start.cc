// Where DOS starts the program: at offset 100h of its one segment, right
// after the program segment prefix, with CS, DS, ES and SS all holding that
// segment and SP at its top. The compiler's code takes addresses as 32-bit
// registers, so their upper halves are cleared first; DOS leaves the memory
// past the file as it finds it, so the zero-filled data is cleared here.
#include <cstddef>

#include "platform/dos/heap.h"
#include "platform/dos/program_end.h"

// Built freestanding, main is a function like any other.
int main(int argc, char** argv);

namespace {

// The whole segment, in paragraphs of 16 bytes.
constexpr int kSegmentParagraphs = 0x1000;

}  // namespace

extern "C" {
using Constructor = void (*)();
extern Constructor __init_array_start[];
extern Constructor __init_array_end[];
extern char _end[];  // the top of the program's data

// The heap takes the memory between the top of the program's data and the
// stack's room; then the objects with static storage are made, and the
// program runs. Gives its exit status.
[[gnu::used]] int quillmar_dos_run(std::size_t stack_pointer) {
  quillmar::dos::start_heap(_end,
                            reinterpret_cast<char*>(stack_pointer - quillmar::dos::kStackRoom));
  for (Constructor* each = __init_array_start; each != __init_array_end; ++each) (*each)();
  return main(0, nullptr);
}

// DOS starts a .COM in less than 64 KiB when no more is free: word 2 of the
// program segment prefix is the segment past its memory. Without the whole
// segment there is no room for the heap and the stack beside the program,
// which ends at once, before its stack is used, with the program's memory
// exhausted as its status.
[[gnu::naked, gnu::section(".text.start")]] void _start() {
  asm(R"(
    cld
    movw 2, %%ax
    movw %%cs, %%bx
    subw %%bx, %%ax
    cmpw %0, %%ax
    jae 1f
    movw %1, %%ax
    int $0x21
  1:
    movzwl %%sp, %%esp
    xorl %%ebp, %%ebp
    movw $__bss_start, %%di
    movw $__bss_end, %%cx
    subw %%di, %%cx
    xorb %%al, %%al
    rep stosb
    movl %%esp, %%eax
    calll quillmar_dos_run
    movb $0x4c, %%ah
    int $0x21
  )"
      :
      : "i"(kSegmentParagraphs), "i"(0x4c00 | quillmar::dos::kMemoryExhaustedStatus));
}
}
