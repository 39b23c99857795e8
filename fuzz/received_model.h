#pragma once

#include <string_view>

namespace quillmar::fuzz {

// The received-line rules, written apart from the program's own: the tag
// "BINK Received-" at columns 19 to 32, the path from column 38, and the
// mail-bundle codes at the path's third-last and second-last bytes.
bool looks_received(std::string_view line);
std::string_view path_of(std::string_view line);
bool looks_like_bundle(std::string_view path);

// True when `written` is `read` with the K at column 22 turned into k and
// every other byte the same.
bool is_marked_copy(std::string_view read, std::string_view written);

}  // namespace quillmar::fuzz
