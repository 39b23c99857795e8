#include "platform/buffer_sizes.h"

namespace quillmar {

namespace {

// A mebibyte each: a read of that size costs little more than one of 64 KiB,
// and the two buffers keep a run well within its memory.
constexpr std::size_t kMebibyte = 1024 * 1024;
constexpr BufferSizes kSizes{kMebibyte, kMebibyte};

}  // namespace

const BufferSizes& buffer_sizes() {
  return kSizes;
}

}  // namespace quillmar
