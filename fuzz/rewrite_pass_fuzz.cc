// The whole program on the in-memory file system and display, with the fuzz
// input (see expand.h) as the log. The files it leaves are checked against
// the reading rules and the received-line rules: one line written for every
// line read, each unchanged or marked at column 22 only, CR LF after each
// (a line that a mark cuts ends where the mark stood, unhandled), every byte
// after the mark kept, the journal holding exactly the marked lines, and the
// received files their bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/program.h"
#include "fuzz/check.h"
#include "fuzz/expand.h"
#include "fuzz/expected_line.h"
#include "fuzz/fixture.h"
#include "fuzz/reference_reader.h"
#include "tests/support/memory_display.h"
#include "tests/support/memory_error_output.h"
#include "tests/support/memory_file_system.h"

namespace quillmar::fuzz {
namespace {

struct ExpectedRun {
  std::vector<ExpectedLine> lines;  // written before the run stops, or all
  std::vector<ExpectedLine> marked;
  std::optional<Refusal> refusal;
};

ExpectedRun expect_run(const ReferenceLog& log, RedateOracle& oracle) {
  ExpectedRun run;
  for (std::size_t i = 0; i < log.lines.size(); ++i) {
    bool cut = i + 1 == log.lines.size() && log.last_line_cut();
    ExpectedLine line = expect_line(log.lines[i].bytes, cut, oracle);
    if (line.refusal) {
      run.refusal = line.refusal;
      return run;
    }
    run.lines.push_back(line);
    if (line.marked) run.marked.push_back(line);
  }
  return run;
}

std::string described(const std::optional<Refusal>& refusal) {
  return refusal ? "error " + std::to_string(refusal->error) : "completion";
}

// The failure report as the display or the plain output shows it.
std::string report(const MemoryDisplay& display, const MemoryErrorOutput& plain) {
  std::string text = plain.text();
  for (int line = 1; line <= display.height(); ++line)
    if (!display.text(line).empty()) text += display.text(line) + " ";
  return text;
}

void check_journal(MemoryFileSystem& fs, const ExpectedRun& run) {
  const std::string& journal = fs.file(std::string(kJournalName)).bytes;
  if (journal.compare(0, kOldJournal.size(), kOldJournal) != 0)
    property_failed("the journal lost its old lines: " + shown(journal));
  check_written("the journal", std::string_view(journal).substr(kOldJournal.size()), run.marked,
                "");
}

// No file but the log, the journal, the temporary log (after a stop) and the
// received files is there, and every file created is a received file's.
void check_no_other_files(MemoryFileSystem& fs, const RedateOracle& oracle, bool stopped) {
  for (const std::string& path : fs.paths()) {
    bool known = path == kLogName || path == kJournalName || (stopped && path == kTemporaryName) ||
                 oracle.created().count(path);
    for (const FixtureFile& file : received_files()) known = known || path == file.path;
    if (!known) property_failed("the run left a file nobody asked for: " + shown(path));
  }
  for (const std::string& path : oracle.created())
    if (!fs.exists(path) || !fs.file(path).bytes.empty())
      property_failed("the missing received file " + shown(path) + " was not created empty");
}

void run(std::string_view input) {
  std::string log = expand(input);
  if (!worth_running(log)) return;
  MemoryFileSystem fs;
  add_fixture(fs);
  fs.add_file(std::string(kLogName), log);
  MemoryDisplay display(80, 25, Position{25, 1});
  MemoryErrorOutput plain;
  int status = run_program(kLogName, fs, display, plain);

  ReferenceLog read = read_reference(log);
  RedateOracle oracle;
  ExpectedRun expected = expect_run(read, oracle);
  int expected_status = expected.refusal ? expected.refusal->error : 0;
  if (status != expected_status)
    property_failed("the run ended with status " + std::to_string(status) + " (" +
                    report(display, plain) + "); the rules give " + described(expected.refusal) +
                    " after " + std::to_string(expected.lines.size()) + " lines");
  check_received_files_kept(fs, "after the run");
  check_journal(fs, expected);
  check_no_other_files(fs, oracle, expected.refusal.has_value());
  if (expected.refusal) {
    if (fs.file(std::string(kLogName)).bytes != log)
      property_failed("a run that stopped changed the log");
    check_written("the temporary log", fs.file(std::string(kTemporaryName)).bytes, expected.lines,
                  "");
    return;
  }
  // A run that marks nothing and meets no mark has no need of a new log.
  if (expected.marked.empty() && !read.mark) {
    if (fs.file(std::string(kLogName)).bytes != log)
      property_failed("a run that marked nothing changed the log");
  } else {
    check_written("the new log", fs.file(std::string(kLogName)).bytes, expected.lines,
                  read.after_mark);
  }
  if (display.times_opened() != 0 || !plain.text().empty())
    property_failed("a completed run showed something");
}

}  // namespace
}  // namespace quillmar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmar::fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
