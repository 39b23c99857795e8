// The fault loop inside the process: for each kind of file-system request
// and each cause the translation tables know, the Nth request of that kind
// fails, N = 1, 2, ... until a run meets no fault; once as a single fault and
// once as one that lasts. After each run the same rules hold as after a
// fault injected into the real program on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "failure/error_numbers.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/pass_rules.h"
#include "tests/support/pass_scenario.h"
#include "tests/support/recording_file_system.h"

namespace quillmar::testing {
namespace {

using Persistence = FaultyFileSystem::Persistence;
using Log = PassRules::Log;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A cause of failure: a refusal or a medium failure, or a write that falls
// one byte short.
struct Cause {
  std::string name;
  Outcome outcome;
  bool short_write = false;
};

// Every refusal and every medium failure: each enumeration ends with `other`.
std::vector<Cause> causes_of(Call call) {
  std::vector<Cause> causes;
  for (int n = 1; n <= static_cast<int>(Refusal::other); ++n)
    causes.push_back({"refusal " + std::to_string(n), refused(static_cast<Refusal>(n))});
  for (int n = 1; n <= static_cast<int>(MediumFailure::other); ++n)
    causes.push_back(
        {"medium failure " + std::to_string(n), failed(static_cast<MediumFailure>(n))});
  if (call == Call::write) causes.push_back({"a write one byte short", {}, true});
  return causes;
}

int table_number(const Cause& cause) {
  return number(cause.short_write ? Error::medium_full : error_number(cause.outcome));
}

bool changes_file(Call call) {
  return call == Call::write || call == Call::write_at || call == Call::stamp_empty_file ||
         call == Call::copy_attributes;
}

// Whether the file open through the handle closed at `index` was changed
// since its last flush.
bool changed_since_flush(const std::vector<Request>& requests, std::size_t index) {
  Handle handle = requests[index].handle;
  bool changed = false;
  for (std::size_t i = 0; i < index; ++i) {
    if (requests[i].handle != handle) continue;
    if (requests[i].call == Call::open) changed = false;
    if (changes_file(requests[i].call)) changed = true;
    if (requests[i].call == Call::flush) changed = false;
  }
  return changed;
}

Access access_of(const std::vector<Request>& requests, std::size_t index) {
  for (std::size_t i = index; i-- > 0;)
    if (requests[i].call == Call::open && requests[i].handle == requests[index].handle)
      return requests[i].access;
  return Access::read_write;
}

// Why the program may pass over the fault at the request, or none when it
// must report it. Nothing is lost by any of these.
const char* pass_over_reason(const PassLayout& layout, const std::vector<Request>& requests,
                             std::size_t index, const Cause& cause) {
  const Request& request = requests[index];
  if (request.call == Call::close) {
    if (access_of(requests, index) == Access::read) return "closing a file it only read";
    if (!changed_since_flush(requests, index)) return "closing a file flushed since it changed";
  }
  if (request.call == Call::identity && request.path == layout.temporary_log &&
      names_nothing(cause.outcome))
    return "no file under the temporary name, which so is not the log";
  return nullptr;
}

// A fault that the program reports with another number than the tables
// give it, and why; 0 when none. The run goes on to its next request
// before it reports it, and a lasting fault may strike that one first.
int other_number(const PassLayout& layout, const Request& request, const Cause& cause) {
  // No file under the log's name at the last look: the log was moved away.
  if (request.call == Call::identity && request.path == layout.log && names_nothing(cause.outcome))
    return number(Error::log_changed);
  return 0;
}

struct Fault {
  Call call;
  Cause cause;
  int occurrence;
  Persistence persistence;
};

// What the program may do about a fault: the exit statuses it may end
// with (0 when it may pass over every request the fault strikes), and
// where in the clean run the fault first strikes.
struct Expected {
  std::set<int> statuses;
  std::size_t first_struck = kNone;
  std::set<std::string> reasons;  // why each request it may pass over may be passed over
};

Expected expected(const PassLayout& layout, const std::vector<Request>& requests,
                  const Fault& fault) {
  Expected expected;
  bool reported = false;  // a fault struck that the run reports, with the next one it meets
  int seen = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i].call != fault.call || ++seen < fault.occurrence) continue;
    if (seen > fault.occurrence && fault.persistence == Persistence::once) break;
    if (fault.cause.short_write && requests[i].bytes == 0) continue;  // nothing to cut
    if (expected.first_struck == kNone) expected.first_struck = i;
    if (int other = other_number(layout, requests[i], fault.cause)) {
      expected.statuses.insert(other);
      reported = true;
      continue;
    }
    expected.statuses.insert(table_number(fault.cause));
    const char* reason = pass_over_reason(layout, requests, i, fault.cause);
    if (!reason) return expected;
    expected.reasons.insert(reason);
  }
  if (!reported) expected.statuses.insert(0);
  return expected;
}

// The request that puts the new log under the log's name.
std::size_t swap_index(const PassLayout& layout, const std::vector<Request>& requests) {
  Call swap = layout.swaps ? Call::exchange : Call::replace;
  for (std::size_t i = 0; i < requests.size(); ++i)
    if (requests[i].call == swap) return i;
  return kNone;
}

void inject(FaultyFileSystem& faulty, const Fault& fault) {
  if (fault.cause.short_write) {
    faulty.write_one_byte_short(fault.occurrence, fault.persistence);
  } else {
    faulty.fail(fault.call, fault.occurrence, fault.cause.outcome, fault.persistence);
  }
}

std::vector<std::string> report_problems(const PassRun& run, const Expected& expected) {
  if (!expected.statuses.count(run.status)) {
    std::string allowed;
    for (int status : expected.statuses) allowed.append(" ").append(std::to_string(status));
    return {"ended with status " + std::to_string(run.status) + " " + run.report +
            "; the tables allow" + allowed};
  }
  if (run.status == 0) {
    if (!run.report.empty()) return {"ended with status 0 after reporting " + run.report};
    return {};
  }
  static const std::regex report(R"(Error (\d+)  at pgm-ctr: (\d+) \nquillmar: [^\n]+\n)");
  std::smatch found;
  if (!std::regex_match(run.report, found, report) || std::stoi(found[1]) != run.status)
    return {"status " + std::to_string(run.status) + " with the report " + run.report};
  return {};
}

std::vector<std::string> problems_after(const PassRules& rules, MemoryFileSystem& fs,
                                        const PassRun& run, const Expected& expected) {
  std::vector<std::string> problems = report_problems(run, expected);
  Snapshot after = snapshot_of(fs);
  bool passed_over = run.status == 0;
  if (passed_over) {
    for (const std::string& difference : rules.unlike_clean_run(after))
      problems.push_back("passed over the fault, but " + difference);
  }
  const std::vector<Request>& requests = rules.clean_requests();
  bool swapped = passed_over || (expected.first_struck != kNone &&
                                 expected.first_struck > swap_index(rules.layout(), requests));
  // A look at the old log right after the swap that fails puts it back.
  bool put_back = !passed_over && swapped && rules.layout().swaps &&
                  (requests[expected.first_struck].call == Call::length ||
                   requests[expected.first_struck].call == Call::held_elsewhere);
  Log log = swapped && !put_back ? Log::complete_new : Log::old;
  for (const std::string& problem : rules.disk_problems(after, log)) problems.push_back(problem);
  if (run.open_handles != 0) problems.push_back("left files open");
  for (const std::string& problem : rules.rerun_problems(fs)) problems.push_back(problem);
  return problems;
}

std::string fault_name(const Fault& fault) {
  return std::string(name_of(fault.call)) + " #" + std::to_string(fault.occurrence) +
         (fault.persistence == Persistence::once ? "" : " and later") + ", " + fault.cause.name;
}

using Setting = std::tuple<const PassLayout*, Call>;

class FaultLoop : public ::testing::TestWithParam<Setting> {};

TEST_P(FaultLoop, EveryFaultIsReportedByTheTablesOrPassedOverAndLeavesTheFilesSound) {
  const PassLayout& layout = *std::get<0>(GetParam());
  Call call = std::get<1>(GetParam());
  MemoryFileSystem start = lay_out_pass(layout);
  PassRules rules(layout, start, pass_received_paths());
  ASSERT_EQ(rules.clean_run().status, 0) << rules.clean_run().report;
  int faults = 0;
  int ended = 0;  // runs that passed over every fault they met
  std::map<std::string, int> passed_over;
  for (const Cause& cause : causes_of(call)) {
    for (Persistence persistence : {Persistence::once, Persistence::from_then_on}) {
      for (int occurrence = 1;; ++occurrence) {
        Fault fault{call, cause, occurrence, persistence};
        MemoryFileSystem fs = start.copy_of_files();
        FaultyFileSystem faulty(fs);
        inject(faulty, fault);
        PassRun run = run_pass(faulty, fs, layout.log);
        Expected expecting = faulty.faults_met() == 0
                                 ? Expected{{0}, kNone, {}}
                                 : expected(layout, rules.clean_requests(), fault);
        for (const std::string& problem : problems_after(rules, fs, run, expecting))
          ADD_FAILURE() << layout.name << ", " << fault_name(fault) << ": " << problem;
        if (faulty.faults_met() > 0) ++faults;
        if (faulty.faults_met() > 0 && run.status == 0) {
          ++ended;
          for (const std::string& reason : expecting.reasons) ++passed_over[reason];
        }
        if (faulty.count(call) < occurrence) break;  // the run met no such request
      }
    }
  }
  // Every kind of request that a clean run makes met its faults.
  const std::vector<Request>& made = rules.clean_requests();
  if (std::any_of(made.begin(), made.end(), [&](const Request& r) { return r.call == call; })) {
    EXPECT_GT(faults, 0);
  }
  std::cout << layout.name << " " << name_of(call) << ": " << faults << " faults, " << ended
            << " passed over";
  for (const auto& [reason, count] : passed_over) std::cout << "; " << count << " " << reason;
  std::cout << "\n";
}

// The rules hold every run against the clean run: that one must do what
// the lines of the log say.
TEST(FaultLoopCleanRun, DoesWhatTheLinesOfTheLogSay) {
  for (const PassLayout& layout : kPassLayouts) {
    SCOPED_TRACE(layout.name);
    PassRules rules(layout, lay_out_pass(layout), pass_received_paths());
    EXPECT_EQ(rules.clean_run().status, 0);
    EXPECT_EQ(rules.clean_run().report, "");
    const Snapshot& clean = rules.clean();
    EXPECT_EQ(clean.at(layout.log).bytes, pass_new_log());
    EXPECT_EQ(clean.at(layout.log).permissions, rules.before().at(layout.log).permissions);
    EXPECT_EQ(rules.journal_additions(), pass_journal_additions());
    EXPECT_FALSE(clean.count(layout.temporary_log));
    for (const std::string& path : pass_received_paths())
      EXPECT_NE(clean.at(path).stamp, 0u) << path;  // the scenario's files start undated
  }
}

// A question of names alone cannot fail, and so has no faults to sweep.
TEST(FaultLoopCoverage, EveryKindOfRequestThatACleanRunMakesIsSwept) {
  for (const PassLayout& layout : kPassLayouts) {
    MemoryFileSystem fs = lay_out_pass(layout);
    RecordingFileSystem recording(fs);
    run_pass(recording, fs, layout.log);
    for (Call call : recording.calls()) {
      if (!can_fail(call)) continue;
      EXPECT_NE(std::find(std::begin(kEveryFallibleCall), std::end(kEveryFallibleCall), call),
                std::end(kEveryFallibleCall))
          << name_of(call);
    }
  }
}

std::vector<Setting> every_setting() {
  std::vector<Setting> settings;
  for (const PassLayout& layout : kPassLayouts)
    for (Call call : kEveryFallibleCall) settings.emplace_back(&layout, call);
  return settings;
}

std::string setting_name(const ::testing::TestParamInfo<Setting>& info) {
  return std::string(std::get<0>(info.param)->name) + "_" + name_of(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, FaultLoop, ::testing::ValuesIn(every_setting()),
                         setting_name);

}  // namespace
}  // namespace quillmar::testing
