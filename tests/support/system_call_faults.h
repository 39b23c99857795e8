#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace quillmar::testing {

// Whether a call of the table is one of these.
bool named(const std::string& call, std::initializer_list<const char*> names);

// One request that the POSIX layer made of the system through its table of
// calls, as the fault loop tells requests apart.
struct SystemRequest {
  std::string call;                // the table's name for it
  std::vector<long long> numbers;  // every argument in order; a pointer counts as 0
  std::vector<std::string> texts;  // the string arguments, in order
  long long result = 0;            // a pointer given counts as 1, none as 0
  int error = 0;                   // errno after a failure
  bool faulted = false;            // the fault struck it
  bool refused_swap = false;       // a file system that cannot swap answered it

  long long number(std::size_t at) const { return at < numbers.size() ? numbers[at] : 0; }
  std::string text(std::size_t at) const { return at < texts.size() ? texts[at] : ""; }
  // The descriptor it acts on, for the calls whose first argument is one; -1 for the others.
  int descriptor() const;
  // An open's flags; 0 for the others.
  int open_flags() const;
  // A write's byte count; 0 for the others.
  std::size_t write_count() const;
  // Whether it is a write of a byte or more, a creation, or the swap of two files.
  bool writes_bytes() const { return write_count() > 0; }
  bool creates() const;
  bool swaps() const;
};

// A fault: the occurrence-th call that `counts` accepts among the calls of
// that name (every one unless told), and with `lasting` every later one,
// fails with errno `error`; a write with error 0 writes one byte fewer.
struct SystemFault {
  std::string call;
  int error = 0;
  int occurrence = 1;
  bool lasting = false;
  std::function<bool(const SystemRequest&)> counts;
};

// What the hooks answer in place of the system besides the fault.
struct SystemSetting {
  bool cannot_swap = false;  // every swap of two files answered with EINVAL
  // The process taken for root, and a change of identity answered without
  // being made: geteuid() gives 0 until setresuid() sets another user, and
  // setgroups, setresgid and setresuid succeed, so that a test may fault
  // the switch, which the process could not undo once made.
  bool identity_switch_answered = false;
};

// While it lives, every call of the table is recorded, and the fault, if
// any, is injected. Gone, it gives the table back to the system.
class SystemCallFaults {
 public:
  explicit SystemCallFaults(std::optional<SystemFault> fault = {}, SystemSetting setting = {});
  ~SystemCallFaults();
  SystemCallFaults(const SystemCallFaults&) = delete;
  SystemCallFaults& operator=(const SystemCallFaults&) = delete;

  const std::vector<SystemRequest>& requests() const { return requests_; }
  // How often the fault struck.
  int faults_met() const { return faults_met_; }
  // How many calls the fault's `counts` accepted.
  int counted() const { return counted_; }

  // Every name in the table, and those of calls that cannot fail.
  static const std::vector<std::string>& every_call();
  static bool cannot_fail(const std::string& call);

  // Called by the table's hooks: whether the fault strikes this request.
  bool strikes(SystemRequest& request);
  bool refuses_swap(const SystemRequest& request) const {
    return setting_.cannot_swap && request.swaps();
  }
  // Whether the hooks answer this identity request themselves, and with what.
  bool answers_identity(const SystemRequest& request) const;
  long long identity_answer(const SystemRequest& request);
  // The identity requests the hooks may answer.
  static bool identity_call(const std::string& call);
  void record(SystemRequest request) { requests_.push_back(std::move(request)); }
  static SystemCallFaults* active();

 private:
  std::optional<SystemFault> fault_;
  SystemSetting setting_;
  long long acting_ = 0;  // the user the process acts as, when the hooks answer for it
  std::vector<SystemRequest> requests_;
  int faults_met_ = 0;
  int counted_ = 0;
};

}  // namespace quillmar::testing
