#pragma once

#include <unistd.h>

#include <cstdio>

#include <string>
#include <utility>

#include "platform/file_system.h"
#include "platform/posix/system_calls.h"

namespace quillmar {

// A descriptor that this program owns and closes when it goes, or one lent
// by a holder that outlives it, which closes it then.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(Handle handle) : handle_(handle) {}
  static Descriptor lent(Handle handle) {
    Descriptor descriptor(handle);
    descriptor.owned_ = false;
    return descriptor;
  }
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept
      : handle_(std::exchange(other.handle_, -1)), owned_(std::exchange(other.owned_, true)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, -1);
      owned_ = std::exchange(other.owned_, true);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  Handle get() const { return handle_; }
  bool valid() const { return handle_ >= 0; }
  bool owned() const { return owned_; }
  // Gives the descriptor away: the caller closes it.
  Handle release() { return std::exchange(handle_, -1); }
  void reset() {
    if (handle_ >= 0 && owned_) system_calls.close(handle_);
    handle_ = -1;
    owned_ = true;
  }

 private:
  Handle handle_ = -1;
  bool owned_ = true;
};

// The kernel's directory of the process's descriptors: in it, a
// descriptor's number names what the descriptor holds.
inline constexpr const char* kDescriptorDirectory = "/proc/self/fd";

// A descriptor's number as its name in kDescriptorDirectory, in room of its
// own: made for each received file, so made without the C library's
// formatting, which costs more than the rest of the reopen's own work.
class DescriptorNumber {
 public:
  explicit DescriptorNumber(Handle handle) {
    char digits[sizeof text_];
    std::size_t count = 0;
    unsigned value = handle < 0 ? 0u : static_cast<unsigned>(handle);
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i) text_[i] = digits[count - 1 - i];
    text_[count] = '\0';
  }
  const char* c_str() const { return text_; }

 private:
  char text_[16];
};

// The name under which the kernel reopens what a descriptor holds, without
// looking its path up again: a path-only descriptor becomes one for data.
// Made in room of its own, so that it takes no memory.
class ReopeningName {
 public:
  explicit ReopeningName(Handle handle) {
    std::snprintf(text_, sizeof text_, "%s/%s", kDescriptorDirectory,
                  DescriptorNumber(handle).c_str());
  }
  const char* c_str() const { return text_; }

 private:
  char text_[32];
};

inline ReopeningName reopening_name(Handle handle) {
  return ReopeningName(handle);
}

}  // namespace quillmar
