#include "platform/examined_line.h"

namespace quillmar {

// The line being examined is held whole in the one segment's heap, beside
// the read block and the write buffer: 2 KiB, some twenty times the longest
// line a mailer writes. A received line longer than that is refused with
// error 64 at the open of its file; any other is copied whole.
std::size_t examined_line_length() {
  return 2 * 1024;
}

}  // namespace quillmar
