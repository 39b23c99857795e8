#pragma once

#include <cstddef>

namespace quillmar {

// How large the floors' buffers are on the system the program is built for:
// the fewer requests a pass makes, the less it costs, as far as the system's
// memory lets a run hold the bytes. DOS defines its own; the systems with
// memory to spare share platform/roomy_memory.cc.
struct BufferSizes {
  std::size_t read_block;    // the bytes a line reader asks for at once
  std::size_t write_buffer;  // the bytes a file gathers before they are handed over
};

const BufferSizes& buffer_sizes();

}  // namespace quillmar
