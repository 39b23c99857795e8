/*
 * Copies the next stretch of a string into the reader's buffer and decides, by the way of serving,
 * whether that was the end.
 */
#include "fuzz/piece_source.h"

#include <algorithm>
#include <cstring>

#include "fuzz/check.h"

namespace quillmar::fuzz {

BlockSource::Fetched PieceSource::fetch(char* into, std::size_t capacity, Step) {
  if (ended_) property_failed("the reader fetched again after the physical end");
  if (capacity == 0) property_failed("the reader asked for no bytes");
  std::size_t n = std::min(capacity, data_.size() - offset_);
  if (serving_ != Serving::whole_blocks) n = std::min(n, pieces_[turn_++ % pieces_.size()]);
  std::memcpy(into, data_.data() + offset_, n);
  offset_ += n;
  switch (serving_) {
    case Serving::whole_blocks:
    case Serving::short_is_end:
      // A full block is not yet the end: 8 bytes asked for 8 at a time take a second fetch, which
      // is empty and ends the data.
      ended_ = n < capacity;
      break;
    case Serving::empty_is_end:
      ended_ = n == 0;
      break;
    case Serving::flagged_end:
      ended_ = offset_ == data_.size();
      break;
  }
  return Fetched{n, ended_};
}

}  // namespace quillmar::fuzz
