/*
 * Builds the file system, display and error output as locals, so they live until the program has
 * returned.
 */
#include "platform/native.h"

#include "platform/command_tail.h"
#include "platform/win32/console_display.h"
#include "platform/win32/file_system.h"

namespace quillmar {

int run_on_native_system(int argc, char** argv, Program program) {
  Win32FileSystem fs;
  ConsoleDisplay display;
  StandardError plain;
  return program(native_command_tail(argc, argv), fs, display, plain);
}

}  // namespace quillmar
