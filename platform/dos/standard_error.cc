#include "platform/dos/interrupt.h"
#include "platform/error_output.h"

namespace quillmar {

namespace {

constexpr std::uint16_t kStandardErrorHandle = 2;

}  // namespace

// Handle 2, through DOS (INT 21h 40h). The console writer always finds the
// text screen on DOS, so nothing comes here but what a future display without
// one would send.
void StandardError::write(std::string_view text) {
  while (!text.empty()) {
    Registers r;
    r.ax = 0x4000;
    r.bx = kStandardErrorHandle;
    r.cx = static_cast<std::uint16_t>(text.size());
    r.dx = offset_of(text.data());
    if (call_dos(r) || r.ax == 0) return;  // nowhere left to say it
    text.remove_prefix(r.ax);
  }
}

}  // namespace quillmar
