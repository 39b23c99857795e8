/*
 * Runs the given program with the POSIX file system, the terminal and standard error, which live
 * here until it returns.
 */
#include "platform/native.h"

#include "platform/command_tail.h"
#include "platform/posix/file_system.h"
#include "platform/posix/terminal_display.h"

namespace quillmar {

int run_on_native_system(int argc, char** argv, Program program) {
  PosixFileSystem fs;
  TerminalDisplay display;
  StandardError plain;
  return program(native_command_tail(argc, argv), fs, display, plain);
}

}  // namespace quillmar
