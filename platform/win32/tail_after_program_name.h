#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// Where the system keeps the whole command line as one string, the program's
// name ends at its closing quote when it begins with one, otherwise at the
// first blank or tab; the tail is everything after it, as it stands. Plain
// string work, so its tests run on every system.
std::string tail_after_program_name(std::string_view command_line);

}  // namespace quillmar
