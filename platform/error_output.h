#pragma once

#include <string_view>

namespace quillmar {

// Where the console writer puts its text as plain lines when there is no
// terminal to show it on.
class ErrorOutput {
 public:
  virtual ~ErrorOutput() = default;
  virtual void write(std::string_view text) = 0;
};

// The process's standard error stream.
class StandardError : public ErrorOutput {
 public:
  void write(std::string_view text) override;
};

}  // namespace quillmar
