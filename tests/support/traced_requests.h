#pragma once

#include <string>
#include <vector>

namespace quillmar::testing {

// One request of an strace trace, with the file it acts on as an absolute
// path. A descriptor stands for the file it was opened on: by a path, by a
// name relative to another descriptor, by reopening /proc/self/fd/N or N
// in a descriptor of /proc/self/fd (the file N stands for) or as a copy of
// another descriptor.
struct TracedRequest {
  std::string name;
  std::vector<std::string> arguments;  // as strace shows them
  std::string result;                  // "3", "0", "-1 ENOENT (No such file or directory)"
  std::string file;                    // "" when the request names none
  std::string from;                    // of a rename: what it moves; "" otherwise

  bool failed() const { return result.starts_with("-1"); }
  bool has_flag(const std::string& flag) const;  // in the arguments' flags
};

// Every request of the trace, in order; relative paths are taken from cwd,
// the program's current directory.
std::vector<TracedRequest> traced_requests(const std::string& trace, const std::string& cwd);

}  // namespace quillmar::testing
