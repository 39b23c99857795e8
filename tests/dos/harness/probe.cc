// PROBE.COM: a program for proving the harness. It writes its command tail
// in cyan on black at line 2, column 5, puts the cursor at line 3, column
// 7, and exits with the tail's length as its status.
#include "tests/dos/harness/dos_calls.h"

using namespace dos_harness;

DOS_HARNESS_START

extern "C" [[noreturn]] void com_main() {
  Word segment;
  asm("mov %%cs, %0" : "=r"(segment));
  Byte length = peek(segment, kTailLength);
  Word columns = peek(0x40, 0x4A);
  Word at = 2 * (1 * columns + 4);
  for (Byte i = 0; i < length; ++i) {
    poke(0xB800, at + 2 * i, peek(segment, kTailText + i));
    poke(0xB800, at + 2 * i + 1, 0x03);
  }
  bios_video(0x0200, 0, 0, 0x0206);
  exit_with(length);
}
