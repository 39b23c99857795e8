/*
 * Unpacks the repeats in a fuzz input and tells which data to pass over.
 */
#include "fuzz/expand.h"

#include <algorithm>

namespace quillmar::fuzz {

std::string expand(std::string_view input) {
  std::string out;
  std::size_t i = 0;
  while (i < input.size() && out.size() < kLimit) {
    unsigned char c = static_cast<unsigned char>(input[i]);
    if (c != kRepeat || input.size() - i < 4) {
      out += input[i++];
      continue;
    }
    // F5 01 02 41 gives 1 * 256 + 2 = 258 times the letter A.
    std::size_t count =
        static_cast<unsigned char>(input[i + 1]) * 256u + static_cast<unsigned char>(input[i + 2]);
    out.append(count, input[i + 3]);
    i += 4;
  }
  // The loop tests the size only between steps, so the last repeat can overshoot by up to 65534
  // bytes.
  if (out.size() > kLimit) out.resize(kLimit);
  return out;
}

bool worth_running(std::string_view data) {
  return static_cast<std::size_t>(std::count(data.begin(), data.end(), '\r')) <=
         kMostCarriageReturns;
}

}  // namespace quillmar::fuzz
