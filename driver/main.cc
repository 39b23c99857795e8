/*
 * Hands the command line to run_program through the native system layer.
 */
#include "driver/program.h"
#include "platform/native.h"

int main(int argc, char** argv) {
  return quillmar::run_on_native_system(argc, argv, quillmar::run_program);
}
