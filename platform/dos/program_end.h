#pragma once

#include <cstdint>

namespace quillmar::dos {

// Ends the program through DOS (INT 21h 4Ch) with the status a batch file
// tests with IF ERRORLEVEL.
[[noreturn]] void end_with_status(std::uint8_t status);

}  // namespace quillmar::dos
