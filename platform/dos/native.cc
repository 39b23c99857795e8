#include "platform/native.h"

#include "platform/command_tail.h"
#include "platform/dos/bios_display.h"
#include "platform/dos/file_system.h"

namespace quillmar {

// The command tail is taken first: the program segment prefix that holds it
// is also DOS's first transfer area, which a directory search fills.
int run_on_native_system(int argc, char** argv, Program program) {
  std::string tail = native_command_tail(argc, argv);
  DosFileSystem fs;
  BiosDisplay display;
  StandardError plain;
  return program(tail, fs, display, plain);
}

}  // namespace quillmar
