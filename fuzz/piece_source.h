#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "textfile/line_reader.h"

namespace quillmar::fuzz {

enum class Serving {
  whole_blocks,  // as a disk file: all that is asked; a short block is the end
  short_is_end,  // pieces, and a piece shorter than asked is the end
  empty_is_end,  // pieces, as a device: only an empty fetch is the end
  flagged_end,   // pieces; the one that reaches the end says so
};

// Serves a string to a line reader in pieces.
class PieceSource : public BlockSource {
 public:
  PieceSource(std::string_view data, Serving serving, std::vector<std::size_t> pieces)
      : data_(data), serving_(serving), pieces_(std::move(pieces)) {}

  // Fails the property when the reader fetches after it was told the end came.
  Fetched fetch(char* into, std::size_t capacity, Step) override;

  // What the reader was given before it was told the end came.
  std::string_view served() const { return data_.substr(0, offset_); }
  bool ended() const { return ended_; }

 private:
  std::string_view data_;
  Serving serving_;
  std::vector<std::size_t> pieces_;
  std::size_t turn_ = 0;
  std::size_t offset_ = 0;
  bool ended_ = false;
};

}  // namespace quillmar::fuzz
