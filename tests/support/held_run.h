#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/tracing.h"

namespace quillmar::testing {

// Runs the program on bink.log under strace, which holds it for two seconds
// at the entry of the occurrence-th request of one kind (`number` is its
// system call number); gives the tracer once the program sits there, or -1.
// Its report goes to the file "errors" in the directory.
pid_t start_held_at(const std::string& directory, const char* request, long number, int occurrence);

// Starts a traced run whose injections hold it at a request of that number,
// and gives the tracer once the program sits there, or -1.
pid_t start_held(const TracedRun& run, long number);

}  // namespace quillmar::testing
