#pragma once

#include <cstddef>
#include <string_view>

#include "platform/error_output.h"

namespace quillmar {

// Text on its way to standard error, gathered in place and handed over a
// room's worth at a time: it takes no memory, since a report may come when
// the program has none left.
class PlainText {
 public:
  explicit PlainText(ErrorOutput& output) : output_(output) {}

  void add(char character);
  bool empty() const { return !any_; }
  char last() const { return last_; }
  // Hands over what is held.
  void hand_over();

 private:
  static constexpr std::size_t kRoom = 4096;

  ErrorOutput& output_;
  char held_[kRoom];
  std::size_t size_ = 0;
  bool any_ = false;  // anything added, held or handed over
  char last_ = '\0';
};

}  // namespace quillmar
