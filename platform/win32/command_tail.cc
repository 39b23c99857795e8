#include <windows.h>

#include "platform/command_tail.h"
#include "platform/win32/names.h"
#include "platform/win32/tail_after_program_name.h"

namespace quillmar {

// Taken wide, so that no character is best-fitted to another on the way.
std::string native_command_tail(int, char**) {
  return tail_after_program_name(oem_bytes(GetCommandLineW()));
}

}  // namespace quillmar
