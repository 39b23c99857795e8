// The sizes for a system whose memory leaves room to spare (Linux and its
// kin, Windows); each such system's folder builds this file.
#include "platform/buffer_sizes.h"
#include "platform/examined_line.h"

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

std::size_t examined_line_length() {
  return kExaminedWhereMemoryAllows;
}

}  // namespace quillmar
