#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quillmar::testing {

struct ProgramRun {
  int status = -1;     // the exit status, or -1 when the program did not exit
  std::string output;  // standard output
  std::string errors;  // standard error
  long peak_kib = 0;   // the most resident memory the program used
};

// Who the program runs as; by default the user running the tests.
struct RunAs {
  uid_t user;
  gid_t group;
};

// Runs the real binary in `directory` with these arguments, in a session of
// its own, so that it has no terminal and writes its text to standard error.
ProgramRun run_quillmar(const std::string& directory, const std::vector<std::string>& arguments,
                        std::optional<RunAs> as = std::nullopt);

}  // namespace quillmar::testing
