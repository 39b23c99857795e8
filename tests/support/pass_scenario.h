#pragma once

#include <string>
#include <vector>

#include "platform/buffer_sizes.h"
#include "tests/support/memory_file_system.h"

namespace quillmar::testing {

// Buffers smaller than the scenarios' logs, whatever the system's own: a
// pass over one reads and writes it in several blocks, some of them after
// files were re-dated, so that a fault of such a request meets the work
// done before it.
inline constexpr BufferSizes kScenarioBuffers{64 * 1024, 64 * 1024};

// The journal's name, in the current directory.
inline const std::string kJournal = "quillmar.log";

// Where the log lies, and so its temporary log; whether the file system
// can swap two files; and whether the journal, the log and the received
// files each lie on a file system of their own.
struct PassLayout {
  const char* name;
  std::string log;
  std::string temporary_log;
  bool leftover;  // a temporary log that a stopped run left
  bool swaps;
  bool apart = false;  // the log's directory on file system 2, "in" on 3, the rest on 1
};

// The log beside its temporary log; a log in a directory whose name holds
// the first dot, so that its temporary log lies in the current directory,
// where a stopped run left one; a file system that cannot swap; and the
// journal, the log and the received files on three file systems, with and
// without a swap.
extern const PassLayout kPassLayouts[5];

// A mailer's log on the memory file system: ordinary lines, received files
// that exist, a missing one and an empty one, a mail bundle and a mail
// packet, a line marked by an earlier run, a line longer than the bytes a
// line is examined on, and an end-of-file mark with a received line after
// it; the received files, files the run must never touch, and a journal
// holding the earlier run's line (or none yet).
MemoryFileSystem lay_out_pass(const PassLayout& layout, bool with_journal = true);

// What a clean run over that log leaves, worked out from its lines alone.
std::string pass_new_log();
std::string pass_journal_additions();
// The files whose lines a run marks: it may re-date them, and create the missing one.
std::vector<std::string> pass_received_paths();

}  // namespace quillmar::testing
