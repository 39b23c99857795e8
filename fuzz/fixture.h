#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "failure/step.h"
#include "tests/support/memory_file_system.h"

namespace quillmar::fuzz {

// The in-memory file system the handling and pass targets start from: a log
// directory with received files of every kind the seeds name, and a journal
// that already holds a line.
constexpr std::string_view kLogName = "BINKLEY.LOG";
constexpr std::string_view kTemporaryName = "BINKLEY.$$$";
constexpr std::string_view kJournalName = "quillmar.log";
constexpr std::string_view kOldJournal = "old journal line\r\n";

struct FixtureFile {
  std::string_view path;
  std::string_view bytes;
  bool read_only = false;
};

const std::vector<FixtureFile>& received_files();
void add_fixture(MemoryFileSystem& fs);
// Every received file still holds its bytes; `context` goes into the message.
void check_received_files_kept(MemoryFileSystem& fs, const std::string& context);

struct Refusal {
  int error;
  Step step;
};

// What re-dating a path does on the fixture: nothing, a refusal, and a file
// created empty when the path names none. Follows the in-memory file system's
// rules (names matched exactly, "/" between directories).
class RedateOracle {
 public:
  RedateOracle();
  std::optional<Refusal> redate(std::string_view path);
  const std::set<std::string>& created() const { return created_; }

 private:
  std::set<std::string, std::less<>> files_;
  std::set<std::string, std::less<>> directories_;
  std::set<std::string, std::less<>> read_only_;
  std::set<std::string> created_;
};

}  // namespace quillmar::fuzz
