/*
 * Gathers bytes in a block of fixed size and sends them in one write request when the block fills
 * or a hand-over is asked for.
 */
#include "textfile/write_buffer.h"

#include <algorithm>
#include <cstring>

#include "failure/stop.h"

namespace quillmar {

void write_or_stop(FileSystem& fs, Handle handle, std::string_view bytes, Step step) {
  Result<std::size_t> written = fs.write(handle, bytes);
  check(written.outcome, step);
  if (written.value < bytes.size()) stop_with_error(Error::medium_full, step);
}

WriteBuffer::WriteBuffer(FileSystem& fs, Handle handle, std::size_t capacity)
    : fs_(fs),
      handle_(handle),
      bytes_(std::make_unique_for_overwrite<char[]>(capacity)),
      capacity_(capacity) {}

// With a capacity of 8 and 6 bytes held, putting 5 copies 2, hands over all 8, then holds the
// other 3. A full buffer is sent at once, so the next round finds room.
void WriteBuffer::put(std::string_view bytes, Step step) {
  while (!bytes.empty()) {
    std::size_t n = std::min(bytes.size(), capacity_ - held_);
    std::memcpy(bytes_.get() + held_, bytes.data(), n);
    held_ += n;
    bytes.remove_prefix(n);
    if (held_ == capacity_) hand_over(step);
  }
}

void WriteBuffer::hand_over(Step step) {
  std::size_t held = held_;
  held_ = 0;  // what failed to go is not offered again at the stop
  if (held > 0) write_or_stop(fs_, handle_, std::string_view(bytes_.get(), held), step);
}

void WriteBuffer::hand_over_silently() {
  if (held_ > 0) (void)fs_.write(handle_, std::string_view(bytes_.get(), held_));
  held_ = 0;
}

}  // namespace quillmar
