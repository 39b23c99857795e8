#pragma once

#include <signal.h>

namespace quillmar {

// Holds back the signals that the terminal's break keys send (SIGINT,
// SIGQUIT, SIGTSTP). One that arrives meanwhile stays pending and is acted on
// when the hold is released, with its usual effect: no handler is installed.
class BreakHold {
 public:
  void hold();
  // Gives the process its signal mask back as it was before hold().
  void release();
  bool break_pending() const;

 private:
  sigset_t before_{};
  bool held_ = false;
};

}  // namespace quillmar
