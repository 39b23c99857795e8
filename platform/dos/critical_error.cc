#include "platform/dos/critical_error.h"

#include "platform/dos/interrupt.h"

// What the handler records, written through CS: DOS calls it with its own
// data segment.
extern "C" {
volatile std::uint8_t quillmar_critical_error_met = 0;
volatile std::uint16_t quillmar_critical_error_code = 0;
void quillmar_critical_error_handler();
}

// DOS calls it with the allowed answers in AH (bit 3: fail, bit 5: ignore)
// and the critical error's code in the low byte of DI; it gives its answer
// in AL (3: fail, 0: ignore) and must keep every other register.
asm(R"(
  .text
  .globl quillmar_critical_error_handler
quillmar_critical_error_handler:
  movw %di, %cs:quillmar_critical_error_code
  movb $1, %cs:quillmar_critical_error_met
  testb $0x08, %ah
  jnz 1f
  testb $0x20, %ah
  jz 1f
  movb $0, %al
  iretw
1:
  movb $3, %al
  iretw
)");

namespace quillmar {

namespace {

constexpr std::uint16_t kGetVector = 0x3524;
constexpr std::uint16_t kSetVector = 0x2524;

// The handler lies in the program's segment, which DS is already.
void set_vector(std::uint16_t segment, std::uint16_t offset) {
  std::uint32_t ax = kSetVector;
  std::uint32_t dx = offset;
  std::uint32_t ds = segment;
  asm volatile(
      "push %%ds\n\t"
      "mov %%cx, %%ds\n\t"
      "int $0x21\n\t"
      "pop %%ds"
      : "+a"(ax), "+d"(dx), "+c"(ds)
      :
      : "memory", "cc");
}

std::uint16_t own_segment() {
  std::uint32_t segment = 0;
  asm volatile("mov %%ds, %%ax" : "=a"(segment));
  return static_cast<std::uint16_t>(segment);
}

}  // namespace

CriticalErrorHandler::CriticalErrorHandler() {
  std::uint32_t ax = kGetVector;
  std::uint32_t bx = 0;
  std::uint32_t es = 0;
  asm volatile(
      "push %%es\n\t"
      "int $0x21\n\t"
      "mov %%es, %%cx\n\t"
      "pop %%es"
      : "+a"(ax), "=b"(bx), "=c"(es)
      :
      : "memory", "cc");
  previous_offset_ = static_cast<std::uint16_t>(bx);
  previous_segment_ = static_cast<std::uint16_t>(es);
  set_vector(own_segment(),
             offset_of(reinterpret_cast<const void*>(&quillmar_critical_error_handler)));
}

CriticalErrorHandler::~CriticalErrorHandler() {
  set_vector(previous_segment_, previous_offset_);
}

void CriticalErrorHandler::forget() {
  quillmar_critical_error_met = 0;
}

std::optional<unsigned> CriticalErrorHandler::recorded() {
  if (!quillmar_critical_error_met) return std::nullopt;
  return quillmar_critical_error_code & 0xFF;
}

}  // namespace quillmar
