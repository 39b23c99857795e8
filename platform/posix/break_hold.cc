/*
 * Blocks the signals that end or suspend the run, then restores the mask found before.
 */
#include "platform/posix/break_hold.h"

#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

constexpr int kHeldSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP};

sigset_t held_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : kHeldSignals) sigaddset(&signals, signal);
  return signals;
}

}  // namespace

void BreakHold::hold() {
  // A second hold would save the already blocking mask in before_, and release would then leave
  // the signals blocked.
  if (held_) return;
  sigset_t signals = held_signals();
  held_ = system_calls.sigprocmask(SIG_BLOCK, &signals, &before_) == 0;
}

void BreakHold::release() {
  if (!held_) return;
  held_ = false;
  system_calls.sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace quillmar
