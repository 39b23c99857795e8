// A power loss at every request of the pass. What was not yet flushed
// survives in any in-order part; whichever part survives, the log is whole,
// every marked line is journaled and its file re-dated (the empty received
// file too), and the next run ends as a clean run does. In the layouts that
// put the journal, the log and the received files on file systems of their
// own, the flush of the re-dated files' file systems makes neither the copy
// nor the journal durable: each needs its own flush, and each directory its
// own.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/pass_rules.h"
#include "tests/support/pass_scenario.h"

namespace quillmar::testing {
namespace {

using Log = PassRules::Log;

// Besides the two extremes, a few parts chosen at random, the same in every run.
constexpr int kRandomParts = 4;

enum class Start {
  new_lines,    // received lines to handle, a journal of earlier lines
  first_run,    // the same, without a journal yet
  nothing_new,  // the log as a run left it: nothing is re-dated, no file is written read-write
};

struct Setting {
  Start start;
  const PassLayout* layout;
};

MemoryFileSystem starting_state(const Setting& setting) {
  MemoryFileSystem fs = lay_out_pass(*setting.layout, setting.start != Start::first_run);
  if (setting.start == Start::nothing_new) run_pass(fs, setting.layout->log);
  return fs.copy_of_files();
}

struct Part {
  std::string name;
  MemoryFileSystem::Survival survival;
};

std::vector<Part> parts(int point) {
  std::vector<Part> parts = {
      {"everything unflushed kept", [](std::size_t count) { return count; }},
      {"everything unflushed lost", [](std::size_t) { return std::size_t{0}; }},
  };
  for (int n = 1; n <= kRandomParts; ++n) {
    auto random = std::make_shared<std::mt19937>(point * 100 + n);
    parts.push_back({"random part " + std::to_string(n),
                     [random](std::size_t count) { return (*random)() % (count + 1); }});
  }
  return parts;
}

std::string crash_point(const PassRules& rules, int point) {
  const auto& requests = rules.clean_requests();
  if (point > static_cast<int>(requests.size())) return "a crash after the run ended";
  const Request& request = requests[point - 1];
  return "a crash at request " + std::to_string(point) + " (" + name_of(request.call) +
         (request.path.empty() ? "" : " " + request.path) + ")";
}

// A swap or a rename from one directory into another is a change of each.
// A power loss that keeps one half and loses the other leaves the log's name
// and the temporary name on one file, the old log or the new one. The log is
// whole and its lines journaled, but the next run takes the temporary name
// for the log itself and refuses, 75 at step 3, until the temporary name is
// removed by hand. A known fault of a log whose temporary log lies in
// another directory, on a file system that does not make such a rename
// atomic; held here to exactly that refusal, changing nothing, and to a
// clean end once the name is removed.
bool one_file_under_both_names(const PassLayout& layout, const Snapshot& after) {
  auto log = after.find(layout.log);
  auto temporary = after.find(layout.temporary_log);
  return log != after.end() && temporary != after.end() &&
         log->second.node == temporary->second.node;
}

std::vector<std::string> refusal_problems(const PassRules& rules, MemoryFileSystem& left) {
  MemoryFileSystem fs = left.copy_of_files();
  Snapshot after = snapshot_of(fs);
  PassRun again = run_pass(fs, rules.layout().log);
  int refused = number(Error::access_denied);
  if (again.status != refused ||
      without_reason(again.report) !=
          report_line(refused, location(Step::open_temporary_log_dotted)))
    return {"with one file under both names, the run afterwards ended with " +
            std::to_string(again.status) + " " + again.report};
  if (snapshot_of(fs) != after) return {"with one file under both names, the run changed files"};
  left.remove_file(rules.layout().temporary_log);
  return {};
}

std::vector<std::string> problems_after_crash(const PassRules& rules, const PassRun& run,
                                              MemoryFileSystem& left, int& both_names) {
  Snapshot after = snapshot_of(left);
  std::vector<std::string> problems = rules.disk_problems(after, Log::old_or_new);
  for (const std::string& problem : rules.marked_line_problems(after)) problems.push_back(problem);
  if (run.status == 0) {
    // Everything the run did is on disk before it ends.
    if (!rules.is_new_log(after))
      problems.push_back("the run ended with status 0, but the log is not the new one");
    for (const std::string& difference : rules.unlike_clean_run(after))
      problems.push_back("the run ended with status 0, but " + difference);
  } else if (one_file_under_both_names(rules.layout(), after)) {
    ++both_names;
    for (const std::string& problem : refusal_problems(rules, left)) problems.push_back(problem);
  }
  for (const std::string& problem : rules.rerun_problems(left)) problems.push_back(problem);
  return problems;
}

const char* start_name(Start start) {
  switch (start) {
    case Start::new_lines:
      return "new_lines";
    case Start::first_run:
      return "first_run";
    case Start::nothing_new:
      break;
  }
  return "nothing_new";
}

std::ostream& operator<<(std::ostream& out, const Setting& setting) {
  return out << setting.layout->name << "_" << start_name(setting.start);
}

class PowerLoss : public ::testing::TestWithParam<Setting> {};

TEST_P(PowerLoss, LeavesTheLogWholeAndEveryMarkedLineJournaledAndReDated) {
  const PassLayout& layout = *GetParam().layout;
  MemoryFileSystem start = starting_state(GetParam());
  PassRules rules(layout, start, pass_received_paths());
  ASSERT_EQ(rules.clean_run().status, 0) << rules.clean_run().report;
  const std::vector<Request>& made = rules.clean_requests();
  int requests = static_cast<int>(made.size());
  int points = 0;
  int tried = 0;
  int both_names = 0;
  for (int point = 1; point <= requests + 1; ++point) {
    // A question of names alone reaches no medium: a crash there is a crash
    // at the request after it.
    if (point <= requests && !can_fail(made[point - 1].call)) continue;
    ++points;
    MemoryFileSystem fs = start.copy_of_files();
    fs.remember_durability();
    FaultyFileSystem faulty(fs);
    faulty.crash_at(point);
    PassRun run = run_pass(faulty, fs, layout.log);
    for (const Part& part :
         parts(points)) {  // seeded by the crash point's number among those tried
      ++tried;
      MemoryFileSystem left = fs.survivors(part.survival);
      for (const std::string& problem : problems_after_crash(rules, run, left, both_names))
        ADD_FAILURE() << crash_point(rules, point) << ", " << part.name << ": " << problem;
    }
  }
  auto directory = [](const std::string& path) { return path.substr(0, path.rfind('/') + 1); };
  if (directory(layout.log) == directory(layout.temporary_log)) {
    EXPECT_EQ(both_names, 0);  // one directory: a swap is one change of it
  }
  std::cout << GetParam() << ": crash points " << points << ", outcomes tried " << tried
            << ", one file under both names " << both_names << "\n";
}

std::vector<Setting> every_setting() {
  std::vector<Setting> settings;
  for (Start start : {Start::new_lines, Start::first_run, Start::nothing_new})
    for (const PassLayout& layout : kPassLayouts) settings.push_back({start, &layout});
  return settings;
}

std::string setting_name(const ::testing::TestParamInfo<Setting>& info) {
  std::ostringstream name;
  name << info.param;
  return name.str();
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, PowerLoss, ::testing::ValuesIn(every_setting()),
                         setting_name);

}  // namespace
}  // namespace quillmar::testing
