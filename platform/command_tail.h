#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// The bytes of the command line that follow the program's name.
std::string native_command_tail(int argc, char** argv);

}  // namespace quillmar
