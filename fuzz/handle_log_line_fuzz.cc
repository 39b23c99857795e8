// handle_log_line on the in-memory file system, with the temporary log and
// the journal open as the pass opens them, for lines of any bytes.
//
// Input: a flags byte, then lines, each a length byte and that many bytes
// (length 0xff: the length is in the next two bytes, high first). A length
// byte 0xfe ends the lines: what follows it (see expand.h) is the log file,
// whose first line is read and handled last, so that a line longer than the
// bytes examined goes through too.
// Flags bit 0: the temporary log is opened for appending, so it is written
// line by line and the order of the requests shows; otherwise it is written
// through its buffer, as in the pass.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "failure/stop.h"
#include "fuzz/check.h"
#include "fuzz/expand.h"
#include "fuzz/expected_line.h"
#include "fuzz/fixture.h"
#include "fuzz/received_model.h"
#include "fuzz/reference_reader.h"
#include "received/handle_log_line.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/recording_file_system.h"
#include "textfile/open_file_table.h"

namespace quillmar::fuzz {
namespace {

class NoScreen : public ScreenDevice {
 public:
  void show(std::string_view) override {}
};

struct Input {
  bool line_by_line = false;
  std::vector<std::string_view> lines;
  std::optional<std::string> log;
};

Input parse(std::string_view input) {
  Input parsed;
  if (input.empty()) return parsed;
  parsed.line_by_line = input[0] & 1;
  std::size_t i = 1;
  while (i < input.size()) {
    unsigned char length = static_cast<unsigned char>(input[i++]);
    if (length == 0xfe) {
      parsed.log = expand(input.substr(i));
      break;
    }
    std::size_t n = length;
    if (length == 0xff) {
      n = 0;
      for (int k = 0; k < 2 && i < input.size(); ++k)
        n = n * 256 + static_cast<unsigned char>(input[i++]);
    }
    parsed.lines.push_back(input.substr(i, n));
    i += std::min(n, input.size() - i);
  }
  return parsed;
}

class Run {
 public:
  explicit Run(bool line_by_line, const std::optional<std::string>& log)
      : line_by_line_(line_by_line) {
    add_fixture(fs_);
    fs_.add_file(std::string(kLogName), log.value_or(""));
    if (!line_by_line) fs_.add_file(std::string(kTemporaryName), "left by an earlier run\r\n");
    try {
      if (log) files_.open_text_file(kLogName, Mode::read, FileNumber::log, Step::open_log);
      files_.open_text_file(kJournalName, Mode::append, FileNumber::journal, Step::open_journal);
      files_.open_text_file(kTemporaryName, line_by_line ? Mode::append : Mode::write,
                            FileNumber::temporary_log, Step::open_temporary_log_dotted);
    } catch (const Stop& stop) {
      property_failed("opening the files stopped with error " + std::to_string(number(stop.error)));
    }
    journal_ = recording_.opened(kJournalName);
    temporary_ = recording_.opened(kTemporaryName);
    if (log) log_ = recording_.opened(kLogName);
  }

  // False when the line stopped the run.
  bool handle(const LogLine& line, const ExpectedLine& expected);
  // The first line of the log file.
  void handle_log_file_line(const std::string& log);
  void finish();
  ExpectedLine expect(std::string_view bytes, bool cut) { return expect_line(bytes, cut, oracle_); }

 private:
  void check_requests(const ExpectedLine& expected);
  MemoryFileSystem::File& file(std::string_view path) { return fs_.file(std::string(path)); }

  bool line_by_line_;
  MemoryFileSystem fs_;
  RecordingFileSystem recording_{fs_};
  NoScreen screen_;
  OpenFileTable files_{recording_, screen_};
  Handle journal_ = -1;
  Handle temporary_ = -1;
  Handle log_ = -1;
  std::vector<ExpectedLine> temporary_lines_;
  std::vector<ExpectedLine> journal_lines_;
  RedateOracle oracle_;
  ReferenceLog model_;  // the log file's lines, which the expected lines point into
};

// A copied line makes no request but writes to the temporary log (and reads
// of the log for the rest of a long line); a marked line's journal writes all
// come before its temporary-log writes.
void Run::check_requests(const ExpectedLine& expected) {
  bool temporary_written = false;
  bool journal_written = false;
  for (const Request& request : recording_.requests()) {
    std::string what =
        std::string(name_of(request.call)) + " on handle " + std::to_string(request.handle);
    bool write = request.call == Call::write;
    if (!expected.marked) {
      bool allowed = (write && request.handle == temporary_) ||
                     (request.call == Call::read && request.handle == log_);
      if (!allowed) property_failed("a line copied unchanged made the request " + what);
      continue;
    }
    if (write && request.handle == journal_) {
      if (temporary_written)
        property_failed("the marked line reached the temporary log before the journal");
      journal_written = true;
    }
    if (write && request.handle == temporary_) temporary_written = true;
  }
  if (expected.marked && !journal_written) property_failed("a marked line was not journaled");
  if (expected.marked && line_by_line_ && !temporary_written)
    property_failed("a marked line did not reach the temporary log");
}

bool Run::handle(const LogLine& line, const ExpectedLine& expected) {
  std::string journal_before = file(kJournalName).bytes;
  std::string temporary_before = file(kTemporaryName).bytes;
  std::map<std::string, std::uint64_t> stamps;
  for (const FixtureFile& fixture : received_files())
    stamps[std::string(fixture.path)] = file(fixture.path).stamp;
  recording_.forget();
  std::optional<Stop> stopped;
  try {
    std::string marked;
    handle_log_line(files_, line, marked);
  } catch (const Stop& stop) {
    stopped = stop;
  }
  std::string context = "line " + shown(expected.bytes);
  check_received_files_kept(fs_, context);
  if (expected.refusal) {
    if (!stopped || number(stopped->error) != expected.refusal->error ||
        stopped->step != expected.refusal->step)
      property_failed(context + ": the rules stop it with error " +
                      std::to_string(expected.refusal->error) + " at step " +
                      std::to_string(location(expected.refusal->step)) + ", handling gave " +
                      (stopped ? std::to_string(number(stopped->error)) + " at step " +
                                     std::to_string(location(stopped->step))
                               : std::string("no stop")));
    for (const Request& request : recording_.requests())
      if (request.call == Call::write &&
          (request.handle == journal_ || request.handle == temporary_))
        property_failed(context + ": a refused line was written");
    return false;
  }
  if (stopped)
    property_failed(context + ": stopped with error " + std::to_string(number(stopped->error)) +
                    " at step " + std::to_string(location(stopped->step)));
  check_requests(expected);
  std::string_view journal = file(kJournalName).bytes;
  if (journal.substr(0, journal_before.size()) != journal_before)
    property_failed(context + ": the journal's earlier lines changed");
  std::vector<ExpectedLine> journaled;
  if (expected.marked) journaled.push_back(expected);
  check_written("the journal, for " + context, journal.substr(journal_before.size()), journaled,
                "");
  if (line_by_line_) {
    std::string_view temporary = file(kTemporaryName).bytes;
    if (temporary.substr(0, temporary_before.size()) != temporary_before)
      property_failed(context + ": the temporary log's earlier lines changed");
    check_written("the temporary log, for " + context, temporary.substr(temporary_before.size()),
                  {expected}, "");
  }
  if (expected.marked) {
    std::string path(path_of(expected.bytes));
    auto stamp = stamps.find(path);
    // An empty file too: it is stamped, where a write would renew no date.
    if (stamp != stamps.end() && file(path).stamp <= stamp->second)
      property_failed(context + ": the received file " + path + " was not re-dated");
    journal_lines_.push_back(expected);
  }
  temporary_lines_.push_back(expected);
  return true;
}

void Run::handle_log_file_line(const std::string& log) {
  model_ = read_reference(log);
  const ReferenceLog& model = model_;
  LogLine line;
  try {
    if (files_.at_end_of_file(FileNumber::log, Step::test_log_end)) return;
    line = files_.read_line(FileNumber::log, Step::read_log_line);
  } catch (const Stop& stop) {
    property_failed("reading the log stopped with error " + std::to_string(number(stop.error)));
  }
  if (model.lines.empty()) property_failed("a line was read from a log that the rules find empty");
  // The pass writes a line that a mark cuts as it stands, without handling it.
  if (line.end == LineEnd::cut_by_mark) return;
  bool cut = model.lines.size() == 1 && model.last_line_cut();
  handle(line, expect(model.lines[0].bytes, cut));
}

void Run::finish() {
  files_.close_all_files();
  check_written("the temporary log", file(kTemporaryName).bytes, temporary_lines_, "");
  std::string_view journal = file(kJournalName).bytes;
  if (journal.substr(0, kOldJournal.size()) != kOldJournal)
    property_failed("the journal lost its old lines");
  check_written("the journal", journal.substr(kOldJournal.size()), journal_lines_, "");
  for (const std::string& path : oracle_.created())
    if (!fs_.exists(path) || !fs_.file(path).bytes.empty())
      property_failed("the missing received file " + shown(path) + " was not created empty");
}

void run(std::string_view data) {
  Input input = parse(data);
  Run run(input.line_by_line, input.log);
  bool going = true;
  for (std::string_view bytes : input.lines) {
    going = run.handle(LogLine{bytes, LineEnd::ended}, run.expect(bytes, false));
    if (!going) break;
  }
  if (going && input.log) run.handle_log_file_line(*input.log);
  run.finish();
}

}  // namespace
}  // namespace quillmar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmar::fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
