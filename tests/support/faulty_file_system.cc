/*
 * Faults wait in maps under the occurrence they are set for and are looked up as requests arrive.
 * intercepted settles whether a request goes wrong: power loss first, then the test's action, then
 * a set fault. passed_on settles how many bytes of a write go through.
 */
#include "tests/support/faulty_file_system.h"

#include <algorithm>

namespace quillmar {

void FaultyFileSystem::fail(Call call, int occurrence, Outcome outcome, Persistence persistence) {
  failures_[{call, occurrence}] = Fault{outcome, persistence};
}

void FaultyFileSystem::write_short(int occurrence, std::size_t written) {
  short_writes_[occurrence] = written;
}

void FaultyFileSystem::write_one_byte_short(int occurrence, Persistence persistence) {
  one_byte_short_writes_[occurrence] = persistence;
}

void FaultyFileSystem::before(Call call, int occurrence, std::function<void()> action) {
  actions_[{call, occurrence}] = std::move(action);
}

bool FaultyFileSystem::crashed() const {
  return crash_at_ > 0 && static_cast<int>(requests().size()) >= crash_at_;
}

Outcome FaultyFileSystem::injected(Call call, int occurrence) {
  if (!can_fail(call)) return {};
  for (const auto& [key, fault] : failures_) {
    // Keys come in ascending order, so an earlier lasting fault beats a later one: with write 2
    // failing from then on and write 4 set too, the 4th write gets the outcome of write 2.
    if (key.first != call || key.second > occurrence) continue;
    if (key.second == occurrence || fault.persistence == Persistence::from_then_on) {
      ++faults_met_;
      return fault.outcome;
    }
  }
  return {};
}

Outcome FaultyFileSystem::intercepted(const Request& request, int occurrence) {
  // After a power loss nothing more reaches the medium.
  if (crashed()) return failed(MediumFailure::general_failure);
  std::pair<Call, int> key{request.call, occurrence};
  // The action runs before the fault is looked up, so a fault it sets for this very request still
  // strikes.
  if (auto action = actions_.find(key); action != actions_.end()) action->second();
  return injected(request.call, occurrence);
}

std::size_t FaultyFileSystem::passed_on(int occurrence, std::size_t asked) {
  std::size_t written = asked;
  if (auto cap = short_writes_.find(occurrence); cap != short_writes_.end())
    written = std::min(written, cap->second);
  // The smallest limit wins: of 10 bytes asked, a cap of 4 and a one-byte cut give 4, and count as
  // one fault.
  for (const auto& [first, persistence] : one_byte_short_writes_)
    if (first == occurrence || (first < occurrence && persistence == Persistence::from_then_on))
      written = std::min(written, asked == 0 ? 0 : asked - 1);
  if (written < asked) ++faults_met_;
  return written;
}

}  // namespace quillmar
