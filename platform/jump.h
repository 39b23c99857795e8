#pragma once

#include <cstdint>

// A place in the program to come back to, for a build whose stops travel by
// jumps instead of exceptions (QUILLMAR_STOP=jump, as on DOS, where the
// compiler has no exceptions for 16-bit code). The system's folder defines
// both; no destructor runs for what lies between the jump and the place.
namespace quillmar {

struct JumpPoint {
  std::uintptr_t registers[8];
};

extern "C" {
// Gives 0 when the place is set, and 1 when a jump comes back to it. The
// function that sets it must still be running when the jump comes.
[[gnu::returns_twice]] int quillmar_set_jump_point(JumpPoint* point);
[[noreturn]] void quillmar_jump_back(JumpPoint* point);
}

}  // namespace quillmar
