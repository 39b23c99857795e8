// The fault loop over the real POSIX layer, in scratch directories: for
// each system call that the layer makes in a clean run of the pass, and
// each errno value its table knows (a full medium and a write one byte short
// where a request can meet them, and EINVAL at the swap of two files), the
// Nth call of that kind fails, N = 1, 2, ... until a run meets no fault;
// once as a single fault and once as one that lasts. After each run the
// rules of the in-memory loop hold: the report and its number, the log
// intact or replaced whole, the journal's lines, the received files' bytes
// and dates, nothing left under the temporary name but what a run may
// leave, nothing else touched, no file left open, and a clean run
// afterwards ends as a clean run does.
//
// The scenario's files are the test's own user's, so the run takes on no
// other identity: the switch (setgroups, setresgid, setresuid) cannot be
// undone inside the test's process. The kill script (kill-every-request)
// still runs the real program through it as root, and the owner-rights
// tests cover what it decides.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "failure/error_numbers.h"
#include "failure/step.h"
#include "tests/support/disk_pass_scenario.h"
#include "tests/support/pass_rules.h"
#include "tests/support/posix_error_table.h"
#include "tests/support/system_call_faults.h"

namespace quillmar::testing {
namespace {

using Log = PassRules::Log;
using Requests = std::vector<SystemRequest>;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The account lookup and the change of identity, which a run makes before
// anything else when it acts for another user than the one that started it.
bool takes_on_identity(const std::string& call) {
  return SystemCallFaults::identity_call(call) || named(call, {"getpwuid_r", "getgrouplist"});
}

// Where a full medium can arise: a write of a byte or more, a flush, a
// creation, a rename, an extended attribute set.
bool meets_full_medium(const SystemRequest& request) {
  return request.writes_bytes() || request.creates() ||
         named(request.call, {"fsync", "syncfs", "fsetxattr", "renameat2"});
}

// A cause of failure: an errno value, a write one byte short, or a file
// system that cannot swap two files.
struct Cause {
  std::string name;
  int error = 0;  // 0: a write one byte short
  std::set<int> numbers;
  bool (*strikes)(const SystemRequest&) = nullptr;  // none: every call of the kind
  bool cannot_swap = false;
};

// The errno values that say what a name gives (none, one, a link, one
// that is not a directory): the layer and the pass act on them where they
// look a name up, and report what they found.
bool about_names(int error) {
  return error == ENOENT || error == EEXIST || error == ELOOP || error == ENOTDIR;
}

// The requests of the clean run, by index, that look a name up, list the
// names of a directory, or ask what a path-only handle just opened holds.
std::set<std::size_t> name_lookups(const Requests& requests) {
  std::set<int> path_only;
  std::set<std::size_t> lookups;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const SystemRequest& request = requests[i];
    if (named(request.call, {"open", "openat"}) && request.result >= 0 &&
        (request.open_flags() & O_PATH))
      path_only.insert(static_cast<int>(request.result));
    if (request.call == "close") path_only.erase(request.descriptor());
    if (named(request.call, {"open", "openat", "fstatat", "fdopendir", "readdir", "unlinkat",
                             "renameat2", "readlinkat"}) ||
        (request.call == "fstat" && path_only.count(request.descriptor())))
      lookups.insert(i);
  }
  return lookups;
}

// Copying the log's extended attributes: one the process may not read or
// set is passed over, as a refused change of owner is, and the new log goes
// without it.
bool refused_attribute(const SystemRequest& request, int error) {
  return named(request.call, {"fgetxattr", "fsetxattr"}) && (error == EACCES || error == EPERM);
}

std::set<int> numbers_of(const PosixError& error) {
  std::set<int> numbers = {number(error.number), number(error.at_creation)};
  if (about_names(error.value)) {
    for (Refusal found : {Refusal::file_not_found, Refusal::path_not_found, Refusal::access_denied,
                          Refusal::sharing_violation})
      numbers.insert(number(error_number(refused(found))));
    numbers.insert(number(Error::log_changed));
  }
  return numbers;
}

std::vector<Cause> causes_of(const std::string& call) {
  std::vector<Cause> causes;
  std::vector<PosixError> errors(std::begin(kPosixErrors), std::end(kPosixErrors));
  errors.push_back(kUnnamedPosixError);
  // A failed lookup of the log owner's account and a refused switch both
  // keep the run from acting for the owner: access denied, whatever the fault.
  for (const PosixError& error : errors)
    causes.push_back(
        {error.name, error.value,
         takes_on_identity(call) ? std::set<int>{number(Error::access_denied)} : numbers_of(error),
         full_medium(error) ? meets_full_medium : nullptr});
  if (named(call, {"write", "pwrite"}))
    causes.push_back({"a write one byte short",
                      0,
                      {number(Error::medium_full)},
                      [](const SystemRequest& request) { return request.writes_bytes(); }});
  if (call == "renameat2")
    causes.push_back({"EINVAL (cannot swap)",
                      EINVAL,
                      {},
                      [](const SystemRequest& request) { return request.swaps(); },
                      true});
  return causes;
}

bool strikes(const Cause& cause, const SystemRequest& request) {
  return !cause.strikes || cause.strikes(request);
}

// Why the program may pass over the fault at each request of the clean
// run, by its index: nothing is lost by any of these.
std::map<std::size_t, const char*> pass_over_reasons(const Requests& requests) {
  struct OpenFile {
    bool read_only;
    bool changed;
  };
  std::map<int, OpenFile> open;
  std::map<std::size_t, const char*> why;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const SystemRequest& request = requests[i];
    int fd = request.descriptor();
    int command = static_cast<int>(request.number(1));
    if (named(request.call, {"open", "openat"}) && request.result >= 0) {
      int flags = request.open_flags();
      open[static_cast<int>(request.result)] = {(flags & O_ACCMODE) == O_RDONLY, false};
    } else if (request.call == "fcntl" && (command == F_DUPFD_CLOEXEC || command == F_DUPFD) &&
               request.result >= 0) {
      why[i] = "a copy kept to flush a file system (sync() stands in)";
      open[static_cast<int>(request.result)] = {false, false};
    } else if (request.call == "fcntl" &&
               (command == F_SETSIG || command == F_SETLEASE || command == F_GETLEASE)) {
      // Asking who else holds the log: where that cannot be asked, it
      // cannot be told, and the run goes on.
      why[i] = "a lease it may not take";
    } else if ((request.writes_bytes() || request.call == "ftruncate") && open.count(fd)) {
      open[fd].changed = true;
    } else if (request.call == "fsync" && open.count(fd)) {
      open[fd].changed = false;
    } else if (request.call == "closedir") {
      why[i] = "closing a directory it listed";
    } else if (request.call == "close" && open.count(fd)) {
      if (open[fd].read_only)
        why[i] = "closing a file it only read";
      else if (!open[fd].changed)
        why[i] = "closing a file flushed since it changed";
      open.erase(fd);
    }
  }
  return why;
}

// Why the program may pass over the fault at the request, or none when
// it must report it.
struct PassOver {
  std::map<std::size_t, const char*> why;
  std::set<std::size_t> lookups;
};

const char* pass_over_reason(const PassOver& pass_over, const SystemRequest& request,
                             std::size_t index, const Cause& cause) {
  if (cause.cannot_swap)
    return "a file system that cannot swap two files (a plain rename stands in)";
  if (refused_attribute(request, cause.error))
    return "an extended attribute it may not read or set";
  if (named(request.call, {"fchown"}) && (cause.error == EACCES || cause.error == EPERM))
    return "a refused change of owner";
  auto found = pass_over.why.find(index);
  if (found != pass_over.why.end()) return found->second;
  if (about_names(cause.error) && pass_over.lookups.count(index))
    return "a name looked up again, or found as it is";
  return nullptr;
}

struct Fault {
  std::string call;
  Cause cause;
  int occurrence;
  bool lasting;
};

// What the program may do about a fault: the exit statuses it may end
// with (0 when it may pass over every request the fault strikes), and
// where in the clean run the fault first strikes.
struct Expected {
  std::set<int> statuses;
  std::size_t first_struck = kNone;
  std::set<std::string> reasons;
};

Expected expected(const Requests& requests, const PassOver& pass_over, const Fault& fault) {
  Expected expected;
  int seen = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const SystemRequest& request = requests[i];
    if (request.call != fault.call || request.refused_swap || !strikes(fault.cause, request) ||
        ++seen < fault.occurrence)
      continue;
    if (seen > fault.occurrence && !fault.lasting) break;
    if (expected.first_struck == kNone) expected.first_struck = i;
    expected.statuses.insert(fault.cause.numbers.begin(), fault.cause.numbers.end());
    const char* reason = pass_over_reason(pass_over, request, i, fault.cause);
    if (!reason) return expected;
    expected.reasons.insert(reason);
  }
  expected.statuses.insert(0);
  return expected;
}

std::string described(const SystemRequest& request) {
  std::string text = request.call + "(";
  for (std::size_t i = 0; i < request.numbers.size(); ++i)
    text += (i ? ", " : "") + std::to_string(request.number(i));
  for (const std::string& name : request.texts) text += ", \"" + name + "\"";
  return text + ") = " + std::to_string(request.result);
}

bool same_request(const SystemRequest& a, const SystemRequest& b) {
  return a.call == b.call && a.numbers == b.numbers && a.texts == b.texts;
}

std::vector<std::string> report_problems(const PassRun& run, const Expected& expected,
                                         bool at_first_step) {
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
  if (at_first_step && std::stoi(found[2]) != location(Step::open_log))
    return {"reported at step " + std::string(found[2]) + ", not where the log is opened"};
  return {};
}

// What the hooks answer besides the fault: a file system that cannot swap;
// and, for the requests of the identity switch, a run started by root over
// another user's files, whose switch the hooks answer.
SystemSetting setting_for(const PassLayout& layout, const std::string& call) {
  return {!layout.swaps, takes_on_identity(call)};
}

// A clean run of the layout in a scratch directory, with every request it made.
struct Reference {
  PassRules rules;
  Requests requests;
  std::string attribute;
  PassOver pass_over;
  SystemSetting setting;
};

Reference reference_run(const PassLayout& layout, const std::string& directory,
                        SystemSetting setting) {
  lay_out_disk_pass(layout, directory, setting.identity_switch_answered);
  Snapshot before = snapshot_of_directory(directory);
  std::string attribute = log_attribute(directory, layout.log);
  PassRun run;
  Requests requests;
  {
    SystemCallFaults recorded({}, setting);
    run = run_on_disk(directory, layout.log);
    requests = recorded.requests();
  }
  PassRules rules(layout, before, run, snapshot_of_directory(directory),
                  disk_pass_received_paths());
  PassOver pass_over{pass_over_reasons(requests), name_lookups(requests)};
  return {std::move(rules), std::move(requests), std::move(attribute), std::move(pass_over),
          setting};
}

std::vector<std::string> attribute_problems(const Reference& reference,
                                            const std::string& directory, const Requests& made) {
  bool refused = std::any_of(made.begin(), made.end(), [](const SystemRequest& request) {
    return request.faulted && refused_attribute(request, request.error);
  });
  const std::string& log = reference.rules.layout().log;
  if (!refused && log_attribute(directory, log) != reference.attribute)
    return {"the log lost its extended attribute"};
  return {};
}

// A fault that says report.txt is gone when the run opens it, after the
// listing found it for REPORT.TXT, has the run make REPORT.TXT, as for a
// file that is missing: what differs from the clean run in those two files
// follows from what the fault said.
bool about_report(const std::string& problem) {
  return problem.find("in/REPORT.TXT") != std::string::npos ||
         problem.find("in/report.txt") != std::string::npos;
}

// Every rule, after one faulted run in `directory`.
std::vector<std::string> problems_after(const Reference& reference, const std::string& directory,
                                        const Snapshot& before, const Fault& fault,
                                        const PassRun& run, const Requests& made,
                                        const Expected& expecting) {
  // Judged against what this run's directory held before it, file by file.
  const PassRules& clean = reference.rules;
  PassRules rules(clean.layout(), before, clean.clean_run(), clean.clean(),
                  disk_pass_received_paths());
  std::vector<std::string> problems =
      report_problems(run, expecting, takes_on_identity(fault.call));
  auto struck = std::find_if(made.begin(), made.end(), [](const auto& r) { return r.faulted; });
  if (struck != made.end() && expecting.first_struck != kNone &&
      !same_request(*struck, reference.requests[expecting.first_struck]))
    problems.push_back("the fault struck " + described(*struck) + ", not " +
                       described(reference.requests[expecting.first_struck]));
  Snapshot after = snapshot_of_directory(directory);
  bool vanished = about_names(fault.cause.error) && after.count("in/REPORT.TXT");
  if (run.status == 0) {
    for (const std::string& difference : rules.unlike_clean_run(after))
      if (!vanished || !about_report(difference))
        problems.push_back("passed over the fault, but " + difference);
  }
  bool renamed = std::any_of(made.begin(), made.end(), [](const SystemRequest& request) {
    return request.call == "renameat2" && request.result == 0;
  });
  Log log = run.status == 0 ? Log::complete_new : renamed ? Log::old_or_new : Log::old;
  for (auto found :
       {rules.disk_problems(after, log), attribute_problems(reference, directory, made)})
    problems.insert(problems.end(), found.begin(), found.end());
  if (run.open_handles != 0) problems.push_back("left files open");
  PassRun again;
  {
    SystemCallFaults file_system({}, reference.setting);
    again = run_on_disk(directory, rules.layout().log);
  }
  for (auto found : {rules.rerun_problems(after, again, snapshot_of_directory(directory)),
                     attribute_problems(reference, directory, made)})
    for (const std::string& problem : found)
      if (!vanished || !about_report(problem)) problems.push_back(problem);
  return problems;
}

std::string fault_name(const Fault& fault) {
  return fault.call + " #" + std::to_string(fault.occurrence) +
         (fault.lasting ? " and later" : "") + ", " + fault.cause.name;
}

using Setting = std::tuple<const PassLayout*, std::string>;

class PosixFaultLoop : public ::testing::TestWithParam<Setting> {};

TEST_P(PosixFaultLoop, EveryFaultIsReportedByTheTablesOrPassedOverAndLeavesTheFilesSound) {
  const PassLayout& layout = *std::get<0>(GetParam());
  const std::string& call = std::get<1>(GetParam());
  ScratchInMemory scratch;
  Reference reference =
      reference_run(layout, scratch.path() + "/reference", setting_for(layout, call));
  ASSERT_EQ(reference.rules.clean_run().status, 0) << reference.rules.clean_run().report;
  int made = static_cast<int>(std::count_if(reference.requests.begin(), reference.requests.end(),
                                            [&](const auto& r) { return r.call == call; }));
  int runs = 0;
  int faults = 0;
  int ended = 0;  // runs that passed over every fault they met
  std::map<std::string, int> passed_over;
  for (const Cause& cause : causes_of(call)) {
    for (bool lasting : {false, true}) {
      for (int occurrence = 1;; ++occurrence) {
        Fault fault{call, cause, occurrence, lasting};
        std::string directory = scratch.path() + "/run-" + std::to_string(++runs);
        lay_out_disk_pass(layout, directory, reference.setting.identity_switch_answered);
        Snapshot before = snapshot_of_directory(directory);
        SystemFault injected{call, cause.error, occurrence, lasting, cause.strikes};
        PassRun run;
        Requests requests;
        int met = 0;
        int counted = 0;
        {
          SystemCallFaults faulting(injected, reference.setting);
          run = run_on_disk(directory, layout.log);
          requests = faulting.requests();
          met = faulting.faults_met();
          counted = faulting.counted();
        }
        Expected expecting = met == 0 ? Expected{{0}, kNone, {}}
                                      : expected(reference.requests, reference.pass_over, fault);
        for (const std::string& problem :
             problems_after(reference, directory, before, fault, run, requests, expecting))
          ADD_FAILURE() << layout.name << ", " << fault_name(fault) << ": " << problem;
        std::filesystem::remove_all(directory);
        if (met > 0) ++faults;
        if (met > 0 && run.status == 0) {
          ++ended;
          for (const std::string& reason : expecting.reasons) ++passed_over[reason];
        }
        if (counted < occurrence) break;  // the run met no such request
      }
      if (made == 0) break;  // one run shows that a hook on it changes nothing
    }
    if (made == 0) break;
  }
  if (made > 0) {
    EXPECT_GT(faults, 0);
  }
  std::cout << layout.name << " " << call << ": " << made << " requests in a clean run, " << runs
            << " runs, " << faults << " faults, " << ended << " passed over";
  for (const auto& [reason, count] : passed_over) std::cout << "; " << count << " " << reason;
  std::cout << "\n";
}

// The rules hold every run against the clean run: that one must do what
// the lines of the log say.
TEST(PosixFaultLoopCleanRun, DoesWhatTheLinesOfTheLogSay) {
  for (const PassLayout& layout : kDiskPassLayouts) {
    SCOPED_TRACE(layout.name);
    ScratchInMemory scratch;
    Reference reference = reference_run(layout, scratch.path() + "/reference", {!layout.swaps});
    const PassRules& rules = reference.rules;
    EXPECT_EQ(rules.clean_run().status, 0);
    EXPECT_EQ(rules.clean_run().report, "");
    EXPECT_EQ(rules.clean_run().open_handles, 0);
    const Snapshot& clean = rules.clean();
    // Compared whole, shown only by their lengths: the log holds a line of 70000 bytes.
    EXPECT_TRUE(clean.at(layout.log).bytes == disk_pass_new_log())
        << clean.at(layout.log).bytes.size() << " bytes";
    EXPECT_EQ(clean.at(layout.log).permissions, 0640u);
    EXPECT_EQ(log_attribute(scratch.path() + "/reference", layout.log), kLogAttributeValue);
    EXPECT_TRUE(clean.at(kJournal).bytes == disk_pass_old_journal() + disk_pass_journal_additions())
        << clean.at(kJournal).bytes.size() << " bytes";
    EXPECT_FALSE(clean.count(layout.temporary_log));
    for (const std::string& path : disk_pass_received_paths()) {
      if (path == "in/REPORT.TXT") continue;  // found as in/report.txt
      ASSERT_TRUE(clean.count(path)) << path;
      EXPECT_NE(clean.at(path).stamp,
                rules.before().count(path) ? rules.before().at(path).stamp : 0)
          << path;
    }
    // A file system that cannot swap answered the swap, and the run renamed instead.
    bool refused_swap = std::any_of(
        reference.requests.begin(), reference.requests.end(),
        [](const SystemRequest& request) { return request.swaps() && request.result != 0; });
    EXPECT_EQ(refused_swap, !layout.swaps);
  }
}

// Started as root over the mailer's files (or, under another user, taken
// for root over that user's files), the run takes on the owner's identity,
// which the hooks answer, and then does what a clean run does.
TEST(PosixFaultLoopCleanRun, TakesOnTheLogOwnersIdentity) {
  const PassLayout& layout = kDiskPassLayouts[0];
  ScratchInMemory scratch;
  Reference reference =
      reference_run(layout, scratch.path() + "/reference", setting_for(layout, "setresuid"));
  EXPECT_EQ(reference.rules.clean_run().status, 0) << reference.rules.clean_run().report;
  EXPECT_TRUE(reference.rules.clean().at(layout.log).bytes == disk_pass_new_log());
  bool root = geteuid() == 0;
  long long owner = root ? kMailer : geteuid();
  long long group = root ? kMailer : getegid();  // the account's group, or the log's
  std::vector<std::string> switch_made;
  for (const SystemRequest& request : reference.requests)
    if (SystemCallFaults::identity_call(request.call) && request.result == 0 &&
        (request.call == "setgroups"   ? request.number(0) >= 1
         : request.call == "setresgid" ? request.number(1) == group
                                       : request.number(1) == owner))
      switch_made.push_back(request.call);  // groups first, then the group, then the user
  EXPECT_EQ(switch_made, (std::vector<std::string>{"setgroups", "setresgid", "setresuid"}));
}

std::vector<Setting> every_setting() {
  std::vector<Setting> settings;
  for (const PassLayout& layout : kDiskPassLayouts)
    for (const std::string& call : SystemCallFaults::every_call())
      if (!SystemCallFaults::cannot_fail(call)) settings.emplace_back(&layout, call);
  return settings;
}

std::string setting_name(const ::testing::TestParamInfo<Setting>& info) {
  return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, PosixFaultLoop, ::testing::ValuesIn(every_setting()),
                         setting_name);

}  // namespace
}  // namespace quillmar::testing
