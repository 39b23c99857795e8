#include "platform/buffer_sizes.h"

namespace quillmar {

namespace {

// The one segment holds the program, its stack and its heap: a read block
// and a write buffer of 2 KiB each leave room for the line being examined,
// the open files and the names.
constexpr std::size_t kTwoKibibytes = 2 * 1024;
constexpr BufferSizes kSizes{kTwoKibibytes, kTwoKibibytes};

}  // namespace

const BufferSizes& buffer_sizes() {
  return kSizes;
}

}  // namespace quillmar
