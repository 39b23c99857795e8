/*
 * Puts function 4Ch in AH and the status in AL; DOS does not return from it.
 */
#include "platform/dos/program_end.h"

#include "platform/dos/interrupt.h"

namespace quillmar::dos {

void end_with_status(std::uint8_t status) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4c00 | status);
  call_dos(r);
  __builtin_unreachable();
}

}  // namespace quillmar::dos
