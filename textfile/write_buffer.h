#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "failure/step.h"
#include "platform/buffer_sizes.h"
#include "platform/file_system.h"

namespace quillmar {

// Hands bytes to the file system in one write request; fewer bytes written
// than asked is error 61, a refusal its own error number.
void write_or_stop(FileSystem& fs, Handle handle, std::string_view bytes, Step step);

// Bytes on their way to a file, handed to the file system a buffer at a time.
class WriteBuffer {
 public:
  WriteBuffer(FileSystem& fs, Handle handle, std::size_t capacity = buffer_sizes().write_buffer);

  // A hand-over that this fills fails at `step`.
  void put(std::string_view bytes, Step step);
  void hand_over(Step step);
  // At a stop: hands over what is held and reports nothing.
  void hand_over_silently();

 private:
  FileSystem& fs_;
  Handle handle_;
  // Not cleared when made: a page of it takes memory only once bytes fill it.
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_;
  std::size_t held_ = 0;
};

}  // namespace quillmar
