/*
 * Puts a hook in front of the system calls in the platform's table, so that a test can record them
 * and make a chosen one fail. A hook describes its call as a SystemRequest, then asks the active
 * SystemCallFaults whether to refuse it as a swap, strike it with the fault or answer it as an
 * identity call. Otherwise the real call is made, and the outcome is recorded in each case. The
 * constructor installs the hooks and the destructor restores the table, so faults last as long as
 * the object.
 */
#include "tests/support/system_call_faults.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <tuple>
#include <type_traits>

#include "platform/posix/system_calls.h"

namespace quillmar::testing {

bool named(const std::string& call, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return call == name; });
}

namespace {

// The hooks are plain functions with no object of their own, so they find the current one here.
// Without one they pass calls straight on.
SystemCallFaults* active_faults = nullptr;

// The table's name of each hook's call.
template <auto member>
const char* hook_name = "";

// Pushes one number per argument, 0 for a pointer, so a number's index is its argument's position.
// For openat(directory, path, flags) the flags are number(2), though the path is no number.
template <typename T>
void describe(SystemRequest& request, T argument) {
  if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    request.numbers.push_back(static_cast<long long>(argument));
  } else {
    request.numbers.push_back(0);
    if constexpr (std::is_same_v<T, const char*>) request.texts.emplace_back(argument);
  }
}

// A pointer is recorded as 1 or 0, for given or null, not as its address.
template <typename R>
long long result_of(R result) {
  if constexpr (std::is_pointer_v<R>)
    return result ? 1 : 0;
  else
    return static_cast<long long>(result);
}

template <typename R>
bool failed(R result) {
  if constexpr (std::is_pointer_v<R>)
    return result == nullptr;
  else
    return result == static_cast<R>(-1);
}

// What a call gives when it fails: the two that give the error number
// itself do so, the rest set errno.
template <typename R>
R failure(const SystemRequest& request, int error) {
  if (request.call == "getpwuid_r" || request.call == "pthread_sigmask") {
    if constexpr (std::is_integral_v<R>) return static_cast<R>(error);
  }
  errno = error;
  if constexpr (std::is_pointer_v<R>)
    return nullptr;
  else
    return static_cast<R>(-1);
}

// Makes the call with a count one byte short: the third argument of a write.
template <typename R, typename... A>
R call_short(R (*real)(A...), A... arguments) {
  // An unsigned size in third place is lowered by one, so a write of 10 bytes goes through as 9.
  // Calls of another shape are made unchanged.
  auto tuple = std::make_tuple(arguments...);
  if constexpr (sizeof...(A) >= 3) {
    if constexpr (std::is_same_v<std::tuple_element_t<2, decltype(tuple)>, size_t>)
      --std::get<2>(tuple);
  }
  return std::apply(real, tuple);
}

template <auto member, typename R, typename... A>
R hooked(A... arguments) {
  auto real = real_system_calls().*member;
  SystemCallFaults* faults = active_faults;
  if (!faults) return real(arguments...);
  SystemRequest request;
  request.call = hook_name<member>;
  (describe(request, arguments), ...);
  // Asked before strikes, so a refused swap does not count towards the fault's occurrence.
  bool refused = faults->refuses_swap(request);
  if (refused) {
    request.error = EINVAL;
    request.refused_swap = true;
  }
  bool struck = !refused && faults->strikes(request);
  // A struck request whose error is 0 is not failed here; it goes on to call_short below.
  if (refused || (struck && request.error != 0)) {
    // A close that fails gives the descriptor back all the same.
    if (named(request.call, {"close", "closedir"})) real(arguments...);
    request.result = -1;
    faults->record(request);
    if constexpr (std::is_void_v<R>)
      return;
    else
      return failure<R>(request, request.error);
  }
  if constexpr (std::is_void_v<R>) {
    real(arguments...);
    faults->record(request);
  } else if constexpr (std::is_integral_v<R>) {
    if (!struck && faults->answers_identity(request)) {
      request.result = faults->identity_answer(request);
      faults->record(request);
      return static_cast<R>(request.result);
    }
  }
  if constexpr (!std::is_void_v<R>) {
    R result = struck ? call_short(real, arguments...) : real(arguments...);
    request.error = failed(result) ? errno : 0;
    request.result = result_of(result);
    // The caller reads errno after the hook returns, so whatever recording does to it must be
    // undone.
    int kept = errno;
    faults->record(request);
    errno = kept;
    return result;
  }
}

// The parameter serves only to deduce R and A from the member's type; its value is not used.
template <auto member, typename R, typename... A>
constexpr auto hook_of(R (*SystemCalls::*)(A...)) -> R (*)(A...) {
  return &hooked<member, R, A...>;
}

#define QUILLMAR_INSTALL_HOOK(name, gives, ...) \
  hook_name<& SystemCalls::name> = #name;       \
  system_calls.name = hook_of<&SystemCalls::name>(&SystemCalls::name);

void install_hooks() {
  QUILLMAR_SYSTEM_CALLS(QUILLMAR_INSTALL_HOOK)
}

#undef QUILLMAR_INSTALL_HOOK

}  // namespace

int SystemRequest::descriptor() const {
  bool on_descriptor =
      named(call, {"close", "read", "write", "pread", "pwrite", "fstat", "fstatfs", "fcntl",
                   "flock", "fsync", "syncfs", "ftruncate", "fchown", "fchmod", "fgetxattr",
                   "fsetxattr", "fremovexattr", "flistxattr", "fdopendir"});
  return on_descriptor ? static_cast<int>(number(0)) : -1;
}

int SystemRequest::open_flags() const {
  if (call == "open") return static_cast<int>(number(1));
  if (call == "openat") return static_cast<int>(number(2));
  return 0;
}

std::size_t SystemRequest::write_count() const {
  return named(call, {"write", "pwrite"}) ? static_cast<std::size_t>(number(2)) : 0;
}

bool SystemRequest::creates() const {
  return open_flags() & O_CREAT;
}

bool SystemRequest::swaps() const {
  return call == "renameat2" && (number(4) & RENAME_EXCHANGE);
}

SystemCallFaults::SystemCallFaults(std::optional<SystemFault> fault, SystemSetting setting)
    : fault_(std::move(fault)), setting_(setting) {
  install_hooks();
  active_faults = this;
}

SystemCallFaults::~SystemCallFaults() {
  // Cleared before the table is restored, so a hook called in between simply makes the real call.
  active_faults = nullptr;
  restore_system_calls();
}

SystemCallFaults* SystemCallFaults::active() {
  return active_faults;
}

bool SystemCallFaults::strikes(SystemRequest& request) {
  if (!fault_ || request.call != fault_->call) return false;
  // Requests the filter turns down are not counted, so the occurrence is a position among matching
  // ones.
  if (fault_->counts && !fault_->counts(request)) return false;
  ++counted_;
  // With occurrence 3, the first two matches pass and the third is struck. The fourth passes again
  // unless the fault is lasting.
  if (counted_ < fault_->occurrence || (counted_ > fault_->occurrence && !fault_->lasting))
    return false;
  ++faults_met_;
  request.faulted = true;
  request.error = fault_->error;
  return true;
}

#define QUILLMAR_CALL_NAME(name, gives, ...) #name,

const std::vector<std::string>& SystemCallFaults::every_call() {
  static const std::vector<std::string> names = {QUILLMAR_SYSTEM_CALLS(QUILLMAR_CALL_NAME)};
  return names;
}

#undef QUILLMAR_CALL_NAME

bool SystemCallFaults::identity_call(const std::string& call) {
  return named(call, {"setgroups", "setresgid", "setresuid"});
}

// geteuid is answered along with the switches, so that it agrees with a switch the system never
// saw.
bool SystemCallFaults::answers_identity(const SystemRequest& request) const {
  return setting_.identity_switch_answered &&
         (request.call == "geteuid" || identity_call(request.call));
}

long long SystemCallFaults::identity_answer(const SystemRequest& request) {
  if (request.call == "geteuid") return acting_;
  // Argument 1 of setresuid is the effective user, which later geteuid calls then report. The
  // group calls just succeed with 0.
  if (request.call == "setresuid") acting_ = request.number(1);
  return 0;
}

bool SystemCallFaults::cannot_fail(const std::string& call) {
  return named(call, {"geteuid", "getpgrp", "sync"});
}

}  // namespace quillmar::testing
