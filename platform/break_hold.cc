#include "platform/break_hold.h"

namespace quillmar {

namespace {

constexpr int kBreakSignals[] = {SIGINT, SIGQUIT, SIGTSTP};

sigset_t break_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : kBreakSignals) sigaddset(&signals, signal);
  return signals;
}

// An ignored signal that arrives while held back is pending too, but is
// dropped on release.
bool acted_on(int signal) {
  struct sigaction action {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN;
}

}  // namespace

void BreakHold::hold() {
  if (held_) return;
  sigset_t signals = break_signals();
  held_ = sigprocmask(SIG_BLOCK, &signals, &before_) == 0;
}

void BreakHold::release() {
  if (!held_) return;
  held_ = false;
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}

bool BreakHold::break_pending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int signal : kBreakSignals)
    if (sigismember(&pending, signal) == 1 && acted_on(signal)) return true;
  return false;
}

}  // namespace quillmar
