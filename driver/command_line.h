#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// The tail without its leading blanks (0x20 only); empty when nothing else is there.
std::string command_argument(std::string_view tail);

}  // namespace quillmar
