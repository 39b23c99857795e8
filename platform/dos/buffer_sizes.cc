#include "platform/buffer_sizes.h"

namespace quillmar {

namespace {

// The one segment holds the program, its stack and its heap. A read block
// and a write buffer of 1 KiB each, two sectors, leave the heap room for
// the line being examined (platform/dos/examined_line.cc), the open files
// and their names; DOS reads and writes whole sectors either way.
constexpr std::size_t kKibibyte = 1024;
constexpr BufferSizes kSizes{kKibibyte, kKibibyte};

}  // namespace

const BufferSizes& buffer_sizes() {
  return kSizes;
}

}  // namespace quillmar
