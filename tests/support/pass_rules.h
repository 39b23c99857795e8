#pragma once

#include <map>
#include <string>
#include <vector>

#include "failure/error.h"
#include "failure/step.h"
#include "tests/support/file_system_request.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/pass_scenario.h"
#include "tests/support/reason_line.h"

namespace quillmar::testing {

using Snapshot = std::map<std::string, MemoryFileSystem::File>;
Snapshot snapshot_of(MemoryFileSystem& fs);

// One run of the whole program on the memory file system.
struct PassRun {
  int status = 0;
  std::string report;  // what went to standard error
  int open_handles = 0;
};
PassRun run_pass(MemoryFileSystem& fs, const std::string& log);
// The same, its requests made through `through`, which wraps `fs`.
PassRun run_pass(FileSystem& through, const MemoryFileSystem& fs, const std::string& log);
// The failure report as a run without a terminal writes it to standard error.
std::string report_line(int error, int step);

// What one clean run does to a starting state, and what every run that
// stopped early, by a fault or a power loss, must leave instead.
class PassRules {
 public:
  enum class Log { old, complete_new, old_or_new };

  // Runs the clean run on a copy of start.
  PassRules(const PassLayout& layout, const MemoryFileSystem& start,
            std::vector<std::string> received);
  // The same rules over a clean run made elsewhere, such as on disk: what
  // there was before it, how it ended and what it left.
  PassRules(const PassLayout& layout, Snapshot before, PassRun clean_run, Snapshot clean,
            std::vector<std::string> received);

  const PassLayout& layout() const { return layout_; }
  const PassRun& clean_run() const { return clean_run_; }
  const std::vector<Request>& clean_requests() const { return clean_requests_; }
  const Snapshot& before() const { return before_; }
  const Snapshot& clean() const { return clean_; }
  std::string journal_additions() const;

  // The log as `log` allows it, the received files' bytes, the journal its
  // old content and a prefix of the run's lines, the temporary log absent or
  // as a run may leave it, and nothing else created, removed or changed.
  std::vector<std::string> disk_problems(const Snapshot& after, Log log) const;
  // Every line marked in the log is in the journal, and the file of each one
  // this run marked carries its new date.
  std::vector<std::string> marked_line_problems(const Snapshot& after) const;
  // What differs from what the clean run left; the journal aside, which a
  // repeated run lengthens.
  std::vector<std::string> differences_from_clean(const Snapshot& after) const;
  // What differs from what the clean run left, the journal included: what a
  // run that ended with status 0 must not leave.
  std::vector<std::string> unlike_clean_run(const Snapshot& after) const;
  // A clean run on a copy of after must end as a clean run does, with the
  // journal lengthened by the run's lines unless the log was already replaced.
  std::vector<std::string> rerun_problems(const MemoryFileSystem& after) const;
  // The same for a clean run made elsewhere on what a stopped run `left`:
  // how it ended and what it left in turn.
  std::vector<std::string> rerun_problems(const Snapshot& left, const PassRun& again,
                                          const Snapshot& final) const;

  bool is_old_log(const Snapshot& after) const;
  bool is_new_log(const Snapshot& after) const;

 private:
  std::vector<std::string> log_problems(const Snapshot& after, Log log) const;
  std::vector<std::string> journal_problems(const Snapshot& after) const;
  std::vector<std::string> received_problems(const Snapshot& after) const;
  std::vector<std::string> temporary_log_problems(const Snapshot& after) const;
  std::vector<std::string> untouched_problems(const Snapshot& after) const;
  bool ours(const std::string& path) const;
  bool redated(const Snapshot& files, const std::string& path) const;

  const PassLayout& layout_;
  std::vector<std::string> received_;
  Snapshot before_;
  PassRun clean_run_;
  std::vector<Request> clean_requests_;
  Snapshot clean_;
};

}  // namespace quillmar::testing
