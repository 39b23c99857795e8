#pragma once

#include <cstdint>

namespace quillmar::dos {

// The status of a program whose own memory is exhausted where no step can
// report it: the number the failure report gives it (error 14).
inline constexpr std::uint8_t kMemoryExhaustedStatus = 14;
// The status of a fault of the program's own, which no input reaches.
inline constexpr std::uint8_t kProgramFaultStatus = 255;

// Ends the program through DOS (INT 21h 4Ch) with the status a batch file
// tests with IF ERRORLEVEL.
[[noreturn]] void end_with_status(std::uint8_t status);

}  // namespace quillmar::dos
