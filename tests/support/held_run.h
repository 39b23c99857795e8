#pragma once

#include <sys/types.h>

#include <string>

namespace quillmar::testing {

// Runs the program on bink.log under strace, which holds it for two seconds
// at the entry of the occurrence-th request of one kind (`number` is its
// system call number); gives the tracer once the program sits there, or -1.
// Its report goes to the file "errors" in the directory.
pid_t start_held_at(const std::string& directory, const char* request, long number, int occurrence);

// Waits for the tracer: the program's exit status, or 128 and the signal.
int exit_status(pid_t tracer);

bool have_strace();

}  // namespace quillmar::testing
