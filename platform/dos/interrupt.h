#pragma once

#include <cstdint>

namespace quillmar {

// The registers that an INT 21h request takes and gives back. DS and ES
// stay the program's own segment, as everything in a .COM program is.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
};

// Makes the request; true when DOS refused it (the carry flag set).
bool call_dos(Registers& registers);

// Function 59h: DOS's exact code for the last refusal.
unsigned last_dos_error();

// Where a byte of the program's own lies, for a register.
std::uint16_t offset_of(const void* address);

}  // namespace quillmar
