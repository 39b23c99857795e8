#include "driver/program.h"
#include "platform/native.h"

int main(int argc, char** argv) {
  quillmar::NativeFileSystem fs;
  quillmar::NativeDisplay display;
  quillmar::StandardError plain;
  return quillmar::run_program(quillmar::native_command_tail(argc, argv), fs, display, plain);
}
