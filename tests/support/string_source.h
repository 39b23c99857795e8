#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "textfile/line_reader.h"

namespace quillmar::testing {

// Serves a string in pieces of a fixed size, as a file read in blocks of that size would.
class StringSource : public BlockSource {
 public:
  StringSource(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}

  Fetched fetch(char* into, std::size_t capacity, Step) override {
    std::size_t n = std::min({capacity, piece_, bytes_.size() - offset_});
    std::memcpy(into, bytes_.data() + offset_, n);
    offset_ += n;
    ++fetches_;
    return Fetched{n, offset_ == bytes_.size() && n < capacity};
  }

  int fetches() const { return fetches_; }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t offset_ = 0;
  int fetches_ = 0;
};

class StringSink : public ByteSink {
 public:
  void put(std::string_view bytes, Step) override { bytes_ += bytes; }
  std::string bytes_;
};

}  // namespace quillmar::testing
