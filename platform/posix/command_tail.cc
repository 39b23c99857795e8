#include "platform/command_tail.h"

namespace quillmar {

// The shell has split the command line into arguments; joining them with
// single blanks gives the tail of every line without repeated blanks.
std::string native_command_tail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace quillmar
