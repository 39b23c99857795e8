#include "platform/dos/program_end.h"

#include "platform/dos/interrupts.h"

namespace quillmar::dos {

void end_with_status(std::uint8_t status) {
  Registers r;
  r.ax = with_high(0x4c, status);
  call_dos(r);
  __builtin_unreachable();
}

}  // namespace quillmar::dos
