#pragma once

#include <string>
#include <string_view>

namespace quillmar::fuzz {

// Ends the fuzzer with a message that names the property that failed; the
// fuzzer then saves the input that showed it.
[[noreturn]] void property_failed(const std::string& message);

// Bytes as C escapes, the middle of a long string left out.
std::string shown(std::string_view bytes);

}  // namespace quillmar::fuzz
