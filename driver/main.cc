#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "driver/program.h"
#include "platform/posix_file_system.h"
#include "platform/terminal_display.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  quillmar::PosixFileSystem fs;
  quillmar::TerminalDisplay display;
  quillmar::StandardError plain;
  return quillmar::run_program(quillmar::command_tail(arguments), fs, display, plain);
}
