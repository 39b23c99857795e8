#pragma once

#include <cstddef>

namespace quillmar {

// How much of a longer line the line reader examines, and so holds in
// memory at once: 65,535 bytes where memory allows. A received line longer
// than that is refused (error 64). DOS defines its own; the systems with
// memory to spare share platform/roomy_memory.cc.
inline constexpr std::size_t kExaminedWhereMemoryAllows = 65535;

std::size_t examined_line_length();

}  // namespace quillmar
