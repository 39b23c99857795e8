#pragma once

#include <string>
#include <vector>

namespace quillmar::testing {

struct ProgramRun {
  int status = -1;     // the exit status, or -1 when the program did not exit
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs the real binary in `directory` with these arguments, in a session of
// its own, so that it has no terminal and writes its text to standard error.
ProgramRun run_quillmar(const std::string& directory, const std::vector<std::string>& arguments);

}  // namespace quillmar::testing
