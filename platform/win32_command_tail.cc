/*
 * Cuts the tail from the system's unsplit command line, ignoring argv.
 */
#include <windows.h>

#include "platform/command_tail.h"

namespace quillmar {

std::string native_command_tail(int, char**) {
  return tail_after_program_name(GetCommandLineA());
}

}  // namespace quillmar
