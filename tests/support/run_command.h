#pragma once

#include <string>
#include <vector>

namespace quillmar::testing {

struct Finished {
  int status = -1;  // the exit status, or -1 when the program did not exit
  std::string output;
};

// Runs a program found on the path, without a shell, and gathers its standard output.
Finished run_command(const std::vector<std::string>& arguments);

}  // namespace quillmar::testing
