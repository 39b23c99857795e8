#pragma once

#include <string>
#include <string_view>

#include "platform/error_output.h"

namespace quillmar {

// Standard error in memory, for tests.
class MemoryErrorOutput : public ErrorOutput {
 public:
  void write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace quillmar
