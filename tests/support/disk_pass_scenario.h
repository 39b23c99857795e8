#pragma once

#include <string>
#include <vector>

#include "tests/support/pass_rules.h"
#include "tests/support/pass_scenario.h"

namespace quillmar::testing {

// The scenario of the fault and kill scripts (tests/faults/scenario.py) on real
// files: a mailer's log of 1200 and more lines, with received files after its
// first block of kScenarioBuffers as well as before it, a line longer than the
// bytes a line is examined on, lines ended by a lone carriage return and by
// extra line feeds, a name in another letter case than on disk, a missing and
// an empty file, a mail bundle and a mail packet, a line marked by an earlier
// run, a received program (asked whether it carries capabilities), an
// end-of-file mark with a line after it; the log's permission bits 0640 and an
// extended attribute, which the new log must keep; a journal holding two
// earlier lines, and files the run must never touch; every file dated
// 1 January 2001. Everything belongs to the user who runs the test, so that a
// run acts as that user and takes on no other identity, unless told.

// The log beside its temporary log; a log in a directory whose name holds
// the first dot, so that its temporary log lies in the current directory,
// where a stopped run left one; and a file system that cannot swap.
extern const PassLayout kDiskPassLayouts[3];

// The log's extended attribute: its name and value.
inline const std::string kLogAttribute = "user.mailer";
inline const std::string kLogAttributeValue = "binkley";

// Lays the scenario out in `directory`, which must not exist yet. For a
// run that takes on the log owner's identity, everything is the mailer's
// (uid and gid 65534) when the test runs as root, as on a BBS.
void lay_out_disk_pass(const PassLayout& layout, const std::string& directory,
                       bool mailers = false);

// The mailer's account.
inline constexpr unsigned kMailer = 65534;

// Every file under the directory, by its path from there; a symbolic link
// or any other entry that is neither a file nor a directory counts as a
// file whose bytes say what it is.
Snapshot snapshot_of_directory(const std::string& directory);
// The value of the log's attribute, or "" when it has none; where the file
// system keeps no user attributes, the value the scenario gives.
std::string log_attribute(const std::string& directory, const std::string& log);

// One run of the whole program on the real file system, in `directory`
// (the process's current directory meanwhile). Its open handles are the
// files opened for data that the program left open, which the file
// system's end closed for it.
PassRun run_on_disk(const std::string& directory, const std::string& log);

// What a clean run over the scenario's log leaves, worked out from its lines alone.
std::string disk_pass_new_log();
std::string disk_pass_old_journal();
std::string disk_pass_journal_additions();
// The files whose lines a run marks, by their names on disk, and by the
// name the log gives where that differs in letter case.
std::vector<std::string> disk_pass_received_paths();

// A scratch directory, removed with everything in it when it goes: on a
// file system in memory where there is one (/dev/shm), since every run
// flushes its file system.
class ScratchInMemory {
 public:
  ScratchInMemory();
  ~ScratchInMemory();
  ScratchInMemory(const ScratchInMemory&) = delete;
  ScratchInMemory& operator=(const ScratchInMemory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quillmar::testing
