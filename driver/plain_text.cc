/*
 * Gathers characters in a fixed array, writing them out when another finds it full or on request.
 */
#include "driver/plain_text.h"

namespace quillmar {

void PlainText::add(char character) {
  if (size_ == kRoom) hand_over();
  held_[size_++] = character;
  any_ = true;
  last_ = character;
}

void PlainText::hand_over() {
  if (size_ > 0) output_.write(std::string_view(held_, size_));
  size_ = 0;
}

}  // namespace quillmar
