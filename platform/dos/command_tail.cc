#include "platform/command_tail.h"

namespace quillmar {

namespace {

// In the program segment prefix, which starts the program's segment: the
// tail's length at 80h and its bytes from 81h, ended by a carriage return.
constexpr std::uintptr_t kTailLength = 0x80;
constexpr std::uintptr_t kTailText = 0x81;
constexpr std::size_t kLongestTail = 127;

}  // namespace

std::string native_command_tail(int, char**) {
  const volatile unsigned char* length = reinterpret_cast<unsigned char*>(kTailLength);
  const volatile char* text = reinterpret_cast<char*>(kTailText);
  std::string tail;
  std::size_t count = *length < kLongestTail ? *length : kLongestTail;
  for (std::size_t i = 0; i < count && text[i] != '\r'; ++i) tail += text[i];
  return tail;
}

}  // namespace quillmar
