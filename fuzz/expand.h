#pragma once

#include <string>
#include <string_view>

namespace quillmar::fuzz {

// Lines longer than the bytes the reader examines need inputs far larger than
// a fuzzer likes to grow. An input therefore may say "repeat this byte": the
// four bytes F5 hi lo b stand for the byte b repeated hi * 256 + lo times.
// Every other byte stands for itself, and so does an F5 with fewer than three
// bytes after it; a literal F5 is written F5 00 01 F5. The result is cut at
// kLimit bytes, to keep an execution short.
constexpr unsigned char kRepeat = 0xf5;
constexpr std::size_t kLimit = 3 * 65536;

std::string expand(std::string_view input);

// A repeated carriage return gives tens of thousands of empty lines, which
// cost time and find nothing that a few do not: data with more than
// kMostCarriageReturns of them is passed over.
constexpr std::size_t kMostCarriageReturns = 4096;
bool worth_running(std::string_view data);

}  // namespace quillmar::fuzz
