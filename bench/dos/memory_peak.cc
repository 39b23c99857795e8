// MEMPEAK.COM: how much of its one segment a DOS program leaves untouched
// at its peak, measured from outside it.
//
//   MEMPEAK OUTPUT HEAP_TOP_WORD PROGRAM[ TAIL]
//
// Fills the memory DOS will give the program with a pattern, EXECs it with
// TAIL, and notes the program's segment when it ends (an INT 21h hook that
// sees its 4Ch). HEAP_TOP_WORD is the offset, in hex, of the program's
// word that holds the highest address its heap ever reached (see
// bench/dos-memory-peak). The stack's deepest point is the lowest byte
// above that which no longer holds the pattern. The free memory at the peak
// lies between the two. Writes to OUTPUT:
// "heap_top=... stack_bottom=... free_at_peak=... status=..." in decimal.
// Built alone, without the C++ library's headers.
using Byte = unsigned char;
using Word = unsigned short;
using Long = unsigned int;

namespace {

constexpr Byte kPattern = 0xa5;

struct ExecBlock {
  Word environment;
  Word tail_offset, tail_segment;
  Word fcb1_offset, fcb1_segment;
  Word fcb2_offset, fcb2_segment;
};

char output_name[80];
char program_name[80];
char program_tail[130];
ExecBlock exec_block;
Byte empty_fcb[37];
char report[160];

Byte far_byte(Word segment, Word offset) {
  Byte byte;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
               : "=q"(byte)
               : "r"(segment), "r"(Long{offset})
               : "memory");
  return byte;
}

void put_far_byte(Word segment, Word offset, Byte byte) {
  asm volatile("movw %w0, %%fs\n\tmovb %1, %%fs:(%k2)"
               :
               : "r"(segment), "q"(byte), "r"(Long{offset})
               : "memory");
}

Word far_word(Word segment, Word offset) {
  return static_cast<Word>(far_byte(segment, offset) | far_byte(segment, offset + 1) << 8);
}

Word this_segment() {
  Word segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

struct Answer {
  Word ax, bx;
  bool carry;
};

Answer dos(Word ax, Word bx = 0, Word cx = 0, Word dx = 0) {
  Answer a{ax, bx, false};
  asm volatile("int $0x21\n\tsetc %2"
               : "+a"(a.ax), "+b"(a.bx), "=qm"(a.carry)
               : "c"(cx), "d"(dx)
               : "memory", "cc");
  return a;
}

Word offset_of(const void* pointer) {
  return static_cast<Word>(reinterpret_cast<Long>(pointer));
}

}  // namespace

extern "C" {
Word saved_sp;
Word child_segment;
Word old_vector[2];  // offset, segment
Word exec_error;
Byte exec_failed;
void int21_hook();
}

asm(R"(
  .text
  .globl int21_hook
int21_hook:
  cmpb $0x4c, %ah
  jne 1f
  movw %ds, %cs:child_segment
1:
  ljmpw *%cs:old_vector
)");

namespace {

void hook_dos() {
  asm volatile(
      "push %%es\n\t"
      "movw $0x3521, %%ax\n\t"
      "int $0x21\n\t"
      "movw %%bx, %%cs:old_vector\n\t"
      "movw %%es, %%cs:old_vector+2\n\t"
      "pop %%es\n\t"
      "movw $0x2521, %%ax\n\t"
      "movw $int21_hook, %%dx\n\t"
      "int $0x21"
      :
      :
      : "eax", "ebx", "edx", "memory", "cc");
}

void unhook_dos() {
  asm volatile(
      "push %%ds\n\t"
      "movw %%cs:old_vector+2, %%ax\n\t"
      "movw %%cs:old_vector, %%dx\n\t"
      "movw %%ax, %%ds\n\t"
      "movw $0x2521, %%ax\n\t"
      "int $0x21\n\t"
      "pop %%ds"
      :
      :
      : "eax", "edx", "memory", "cc");
}

// Every byte DOS may give the program holds the pattern before it starts.
void fill_free_memory() {
  Answer largest = dos(0x4800, 0xffff);
  Word paragraphs = largest.bx;
  Answer taken = dos(0x4800, paragraphs);
  if (taken.carry) return;
  Word segment = taken.ax;
  for (Long paragraph = 0; paragraph < paragraphs && paragraph < 0x1100; ++paragraph)
    for (Word byte = 0; byte < 16; ++byte)
      put_far_byte(static_cast<Word>(segment + paragraph), byte, kPattern);
  asm volatile("push %%es\n\tmovw %w0, %%es\n\tmovb $0x49, %%ah\n\tint $0x21\n\tpop %%es"
               :
               : "r"(segment)
               : "eax", "memory", "cc");
}

void exec_program() {
  asm volatile(
      "pushal\n\t"
      "push %%ds\n\t"
      "push %%es\n\t"
      "movw %%sp, %%cs:saved_sp\n\t"
      "movw $0x4b00, %%ax\n\t"
      "int $0x21\n\t"
      "movw %%cs, %%bx\n\t"
      "movw %%bx, %%ss\n\t"
      "movw %%cs:saved_sp, %%sp\n\t"
      "movw %%bx, %%ds\n\t"
      "setc %%cs:exec_failed\n\t"
      "movw %%ax, %%cs:exec_error\n\t"
      "pop %%es\n\t"
      "pop %%ds\n\t"
      "popal"
      :
      : "d"(program_name), "b"(&exec_block)
      : "memory", "cc");
}

const char* take_word(const char* from, char* into) {
  while (*from == ' ') ++from;
  while (*from != ' ' && *from != '\r') *into++ = *from++;
  *into = '\0';
  return from;
}

Word hex(const char* text) {
  Word value = 0;
  for (; *text; ++text)
    value =
        static_cast<Word>(value * 16 + (*text <= '9' ? *text - '0' : (*text | 0x20) - 'a' + 10));
  return value;
}

char* put_number(char* at, const char* name, Long value) {
  while (*name) *at++ = *name++;
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (count) *at++ = digits[--count];
  *at++ = ' ';
  return at;
}

void write_report(Word heap_top, Word stack_bottom, Word status) {
  char* at = report;
  at = put_number(at, "heap_top=", heap_top);
  at = put_number(at, "stack_bottom=", stack_bottom);
  at = put_number(at, "free_at_peak=", stack_bottom > heap_top ? stack_bottom - heap_top : 0);
  at = put_number(at, "status=", status);
  at = put_number(at, "exec_failed=", exec_failed);
  *at++ = '\r';
  *at++ = '\n';
  Answer created = dos(0x3c00, 0, 0, offset_of(output_name));
  dos(0x4000, created.ax, static_cast<Word>(at - report), offset_of(report));
  dos(0x3e00, created.ax);
}

}  // namespace

extern "C" void memory_peak_main() {
  const volatile char* own_tail = reinterpret_cast<const char*>(0x81);
  char tail[130];
  int length = *reinterpret_cast<const volatile Byte*>(0x80);
  for (int i = 0; i < length; ++i) tail[i] = own_tail[i];
  tail[length] = '\r';
  char top_word[8];
  const char* rest = take_word(tail, output_name);
  rest = take_word(rest, top_word);
  rest = take_word(rest, program_name);
  int size = 0;
  while (rest[size] != '\r') {
    program_tail[1 + size] = rest[size];
    ++size;
  }
  program_tail[0] = static_cast<char>(size);
  program_tail[1 + size] = '\r';

  Word segment = this_segment();
  dos(0x4a00, 0x1000);  // keeps 64 KiB for itself, as the harness does
  exec_block = {0,       offset_of(program_tail), segment, offset_of(empty_fcb),
                segment, offset_of(empty_fcb),    segment};
  fill_free_memory();
  hook_dos();
  exec_program();
  unhook_dos();
  Word status = dos(0x4d00).ax;

  Word child = child_segment;
  Word heap_top = far_word(child, hex(top_word));
  // From the heap's top up, the first byte that lost the pattern is the
  // deepest the stack reached: locals it never wrote lie above that.
  Word stack_bottom = heap_top;
  while (stack_bottom < 0xfffe && far_byte(child, stack_bottom) == kPattern) ++stack_bottom;
  write_report(heap_top, stack_bottom, status);
}

asm(R"(
  .section .text.start, "ax", @progbits
  .globl _start
_start:
  cld
  movzwl %sp, %esp
  calll memory_peak_main
  movw $0x4c00, %ax
  int $0x21
)");
