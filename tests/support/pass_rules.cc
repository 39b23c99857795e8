/*
 * Checks what a run of the program leaves behind against what one clean run does from the same
 * start. The constructors fix two snapshots, before and after the clean run, and the checks
 * compare a later snapshot with one or both. Each check returns its problems as sentences, so an
 * empty list means that the rule holds. disk_problems and marked_line_problems judge the state a
 * stopped run leaves, unlike_clean_run one that should equal the clean result, and rerun_problems
 * what a further run makes of a stopped one. Nothing changes the snapshots after construction, so
 * the checks can be called in any order.
 */
#include "tests/support/pass_rules.h"

#include <algorithm>
#include <set>

#include "driver/program.h"
#include "tests/support/memory_display.h"
#include "tests/support/memory_error_output.h"
#include "tests/support/recording_file_system.h"

namespace quillmar::testing {

namespace {

const std::string kLineEnd = "\r\n";
// In "+ 22 Dec 13:00:01 BINk Received-ZMod in/a.zip" the tag starts at column 18 and the path at
// 37. Both hold only while the part between them keeps its width.
constexpr std::size_t kTagColumn = 18;  // counted from 0
constexpr std::size_t kPathColumn = 37;
const std::string kMarkedTag = "BINk Received-";
constexpr unsigned kOwnerAlone = 0600;

// Bytes after the last line end count as a line of their own, but an empty rest does not: "a\r\nb"
// gives "a" and "b", "a\r\n" only "a".
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find(kLineEnd, start)) != std::string::npos;
       start = end + kLineEnd.size())
    lines.push_back(bytes.substr(start, end - start));
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// The length test comes first: it keeps compare from throwing on a short line, and ensures at
// least one character of path for whoever cuts the line at kPathColumn.
bool is_marked_received_line(const std::string& line) {
  return line.size() > kPathColumn && line.compare(kTagColumn, kMarkedTag.size(), kMarkedTag) == 0;
}

// Matches whole lines only. The "\n" put in front lets the first line match like the others, and a
// last line without its line end does not count as held.
bool holds_line(const std::string& journal, const std::string& line) {
  return ("\n" + journal).find("\n" + line + kLineEnd) != std::string::npos;
}

// A missing file reads as empty, so callers that must tell the two apart look the path up
// themselves.
std::string bytes_at(const Snapshot& files, const std::string& path) {
  auto found = files.find(path);
  return found == files.end() ? std::string() : found->second.bytes;
}

}  // namespace

Snapshot snapshot_of(MemoryFileSystem& fs) {
  Snapshot files;
  for (const std::string& path : fs.paths()) files[path] = fs.file(path);
  return files;
}

// The handles are counted on `fs` itself, as the FileSystem interface is all that is known of
// `through`, and only once the program has returned, so that what is left open shows.
PassRun run_pass(FileSystem& through, const MemoryFileSystem& fs, const std::string& log) {
  MemoryDisplay display{80, 25, {25, 1}, false};  // no terminal: a report goes to standard error
  MemoryErrorOutput plain;
  int status = run_program(log, through, display, plain, kScenarioBuffers);
  return PassRun{status, plain.text(), fs.open_handles()};
}

PassRun run_pass(MemoryFileSystem& fs, const std::string& log) {
  return run_pass(fs, fs, log);
}

// Two spaces follow the error number and one precedes the newline: report_line(5, 12) gives "Error
// 5  at pgm-ctr: 12 " and a newline.
std::string report_line(int error, int step) {
  return "Error " + std::to_string(error) + "  at pgm-ctr: " + std::to_string(step) + " \n";
}

// The first snapshot must be taken before the run, which changes `fs` in place. The layout is kept
// by reference and has to outlive the rules.
PassRules::PassRules(const PassLayout& layout, const MemoryFileSystem& start,
                     std::vector<std::string> received)
    : layout_(layout), received_(std::move(received)) {
  MemoryFileSystem fs = start.copy_of_files();
  before_ = snapshot_of(fs);
  RecordingFileSystem recording(fs);
  clean_run_ = run_pass(recording, fs, layout_.log);
  clean_requests_ = recording.requests();
  clean_ = snapshot_of(fs);
}

// No requests were recorded for such a run, so clean_requests() stays empty.
PassRules::PassRules(const PassLayout& layout, Snapshot before, PassRun clean_run, Snapshot clean,
                     std::vector<std::string> received)
    : layout_(layout),
      received_(std::move(received)),
      before_(std::move(before)),
      clean_run_(std::move(clean_run)),
      clean_(std::move(clean)) {}

// Relies on the clean run only appending: with 40 bytes before and 100 after, the last 60 are the
// additions. A clean journal shorter than the old one would make substr throw.
std::string PassRules::journal_additions() const {
  return bytes_at(clean_, kJournal).substr(bytes_at(before_, kJournal).size());
}

// The date is left out of the comparison. The starting state must contain the log, or at() throws.
bool PassRules::is_old_log(const Snapshot& after) const {
  auto log = after.find(layout_.log);
  const MemoryFileSystem::File& old = before_.at(layout_.log);
  return log != after.end() && log->second.bytes == old.bytes &&
         log->second.permissions == old.permissions;
}

bool PassRules::is_new_log(const Snapshot& after) const {
  auto log = after.find(layout_.log);
  const MemoryFileSystem::File& made = clean_.at(layout_.log);
  return log != after.end() && log->second.bytes == made.bytes &&
         log->second.permissions == made.permissions;
}

// The paths a run may change. untouched_problems skips them because the other checks judge them by
// looser rules.
bool PassRules::ours(const std::string& path) const {
  return path == layout_.log || path == layout_.temporary_log || path == kJournal ||
         std::find(received_.begin(), received_.end(), path) != received_.end();
}

// `path` must be in `files`, so callers test that first. A file that was not there before the run
// counts as redated.
bool PassRules::redated(const Snapshot& files, const std::string& path) const {
  auto before = before_.find(path);
  return before == before_.end() || files.at(path).stamp != before->second.stamp;
}

std::vector<std::string> PassRules::log_problems(const Snapshot& after, Log log) const {
  if (!after.count(layout_.log)) return {"the log is missing"};
  bool old = is_old_log(after);
  bool made = is_new_log(after);
  if (log == Log::old && !old) return {"the log is not the old one"};
  if (log == Log::complete_new && !made) return {"the log is not the complete new one"};
  // Reached with a bad log only for old_or_new, as the stricter choices have returned by now.
  if (!old && !made)
    return {"the log is neither the old one nor the complete new one (" +
            std::to_string(after.at(layout_.log).bytes.size()) + " bytes)"};
  return {};
}

std::vector<std::string> PassRules::journal_problems(const Snapshot& after) const {
  auto journal = after.find(kJournal);
  if (journal == after.end())
    return before_.count(kJournal) ? std::vector<std::string>{"the journal is missing"}
                                   : std::vector<std::string>{};
  std::string old = bytes_at(before_, kJournal);
  const std::string& bytes = journal->second.bytes;
  if (!bytes.starts_with(old)) return {"the journal lost its old content"};
  // The prefix may end anywhere, even within a line, since a stopped run can leave a write cut
  // short. No additions at all also pass.
  if (!journal_additions().starts_with(bytes.substr(old.size())))
    return {"the journal holds more than its old content and a prefix of the run's lines"};
  return {};
}

std::vector<std::string> PassRules::received_problems(const Snapshot& after) const {
  std::vector<std::string> problems;
  for (const std::string& path : received_) {
    auto before = before_.find(path);
    auto now = after.find(path);
    // A file the log names but that was missing at the start may stay missing or exist empty;
    // bytes in it can only be wrong.
    if (before == before_.end()) {
      if (now != after.end() && !now->second.bytes.empty())
        problems.push_back(path + ", missing before, is not empty");
    } else if (now == after.end()) {
      problems.push_back(path + " is missing");
    } else if (now->second.bytes != before->second.bytes) {
      problems.push_back(path + " does not hold its old bytes");
    }
  }
  return problems;
}

// The temporary log may be left: one that a stopped run left before, as it
// was; the old log after the swap; or the copy in the making, readable by
// its owner alone until it takes the log's permission bits.
std::vector<std::string> PassRules::temporary_log_problems(const Snapshot& after) const {
  auto left = after.find(layout_.temporary_log);
  if (left == after.end()) return {};
  const MemoryFileSystem::File& file = left->second;
  auto earlier = before_.find(layout_.temporary_log);
  if (earlier != before_.end() && file == earlier->second) return {};
  const MemoryFileSystem::File& old = before_.at(layout_.log);
  if (file.bytes == old.bytes && file.permissions == old.permissions) return {};
  const std::string& made = clean_.at(layout_.log).bytes;
  // An empty temporary log passes here, being a prefix of anything: the copy may have been stopped
  // before its first byte.
  if (!made.starts_with(file.bytes))
    return {"the temporary log holds neither the old log nor a part of the new one"};
  if (file.permissions != kOwnerAlone && file.permissions != clean_.at(layout_.log).permissions)
    return {"the temporary log is open to others than the log is"};
  return {};
}

std::vector<std::string> PassRules::untouched_problems(const Snapshot& after) const {
  // Paths from both snapshots are needed: the old ones reveal removals, the new ones creations.
  std::set<std::string> paths;
  for (const auto& [path, file] : before_) paths.insert(path);
  for (const auto& [path, file] : after) paths.insert(path);
  std::vector<std::string> problems;
  for (const std::string& path : paths) {
    if (ours(path)) continue;
    auto before = before_.find(path);
    auto now = after.find(path);
    if (before == before_.end()) {
      problems.push_back(path + " was created");
    } else if (now == after.end()) {
      problems.push_back(path + " was removed");
    } else if (before->second != now->second) {
      problems.push_back(path + " was changed");
    }
  }
  return problems;
}

std::vector<std::string> PassRules::disk_problems(const Snapshot& after, Log log) const {
  std::vector<std::string> problems;
  for (auto found : {log_problems(after, log), journal_problems(after), received_problems(after),
                     temporary_log_problems(after), untouched_problems(after)})
    problems.insert(problems.end(), found.begin(), found.end());
  return problems;
}

std::vector<std::string> PassRules::marked_line_problems(const Snapshot& after) const {
  std::vector<std::string> problems;
  std::string journal = bytes_at(after, kJournal);
  std::string old_journal = bytes_at(before_, kJournal);
  std::vector<std::string> old = lines_of(before_.at(layout_.log).bytes);
  for (const std::string& line : lines_of(bytes_at(after, layout_.log))) {
    if (!is_marked_received_line(line)) continue;
    std::string path = line.substr(kPathColumn);
    // A line marked before this run need be journaled only if it was then.
    bool earlier = std::find(old.begin(), old.end(), line) != old.end();
    // A line marked by this run must be in the journal. One marked earlier is excused only if the
    // old journal lacked it too: the starting log already marks in/old.txt, which is a problem
    // only when the journal held that line at the start and has lost it.
    if (!holds_line(journal, line) && (!earlier || holds_line(old_journal, line)))
      problems.push_back("the line of " + path + " is marked in the log but not in the journal");
    if (earlier) continue;
    // The presence test guards redated, which would throw on a missing file.
    if (!after.count(path) || !redated(after, path))
      problems.push_back("the line of " + path + " is marked but the file kept its old date");
  }
  return problems;
}

std::vector<std::string> PassRules::differences_from_clean(const Snapshot& after) const {
  std::set<std::string> paths;
  for (const auto& [path, file] : clean_) paths.insert(path);
  for (const auto& [path, file] : after) paths.insert(path);
  std::vector<std::string> differences;
  for (const std::string& path : paths) {
    if (path == kJournal) continue;
    // Dates are compared by whether they changed since the start, not by value, because two runs
    // can reach the same result with different clock values.
    auto made = clean_.find(path);
    auto now = after.find(path);
    if (made == clean_.end() || now == after.end()) {
      differences.push_back(path + (now == after.end() ? " is missing" : " is left over"));
    } else if (now->second.bytes != made->second.bytes ||
               now->second.permissions != made->second.permissions ||
               now->second.read_only != made->second.read_only ||
               redated(after, path) != redated(clean_, path)) {
      differences.push_back(path + " differs");
    }
  }
  return differences;
}

std::vector<std::string> PassRules::unlike_clean_run(const Snapshot& after) const {
  std::vector<std::string> problems = differences_from_clean(after);
  if (!after.count(kJournal) || after.at(kJournal).bytes != clean_.at(kJournal).bytes)
    problems.push_back("the journal is not the one a clean run leaves");
  return problems;
}

std::vector<std::string> PassRules::rerun_problems(const MemoryFileSystem& after) const {
  // Run on a copy, so that the caller can go on checking the state the stopped run left.
  MemoryFileSystem fs = after.copy_of_files();
  Snapshot left = snapshot_of(fs);
  PassRun again = run_pass(fs, layout_.log);
  return rerun_problems(left, again, snapshot_of(fs));
}

std::vector<std::string> PassRules::rerun_problems(const Snapshot& left, const PassRun& again,
                                                   const Snapshot& final) const {
  // Returns at once, as the differences a failed run leaves would only bury its cause.
  if (again.status != 0 || !again.report.empty())
    return {"the clean run afterwards failed: " + std::to_string(again.status) + " " +
            again.report};
  std::vector<std::string> problems;
  for (const std::string& difference : differences_from_clean(final))
    problems.push_back("after the clean run afterwards " + difference);
  // With the old log still in place the rerun handles every line again, journaled or not. If a
  // stopped run journaled 2 of 5 lines, the final journal has those 2 and then all 5. With the new
  // log in place nothing is left to mark, and the journal must stay as it was.
  std::string journal = bytes_at(left, kJournal) + (is_new_log(left) ? "" : journal_additions());
  if (bytes_at(final, kJournal) != journal)
    problems.push_back("the journal after the clean run afterwards is not what it should be");
  if (again.open_handles != 0) problems.push_back("the clean run afterwards left files open");
  return problems;
}

}  // namespace quillmar::testing
