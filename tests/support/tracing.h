#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace quillmar::testing {

// A run of the real binary under strace. What every traced run needs (the
// trace's own options, no leak check) is in tests/support/run-traced, which
// the fault and kill scripts use too; this names what one test chooses.
struct TracedRun {
  explicit TracedRun(std::string where) : directory(std::move(where)) {}

  std::string directory;                              // where the program runs
  std::vector<std::string> arguments = {"bink.log"};  // the program's
  std::string trace = "/dev/null";                    // the file the trace goes to
  std::string requests;                               // the requests traced, or "" for every one
  std::vector<std::string> injections;                // as strace's inject= writes them
  std::string path;  // the one file whose requests are traced, or ""
  bool follow_forks = false;
  std::string errors = "/dev/null";  // the file standard error goes to
};

// Starts the run in a session of its own, with nothing on standard input
// and no terminal: the tracer, or -1.
pid_t start_traced(const TracedRun& run);

// Runs it to its end: the program's exit status, or 128 and the signal.
int run_traced(const TracedRun& run);

// Waits for a tracer: the program's exit status, or 128 and the signal.
int exit_status(pid_t tracer);

bool have_strace();

}  // namespace quillmar::testing
