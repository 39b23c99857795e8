#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

// The command tail: the program's arguments joined with single blanks.
std::string command_tail(const std::vector<std::string_view>& arguments);
// The tail without its leading blanks (0x20 only); empty when nothing else is there.
std::string command_argument(std::string_view tail);

}  // namespace quillmar
