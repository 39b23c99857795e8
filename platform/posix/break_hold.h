#pragma once

#include <signal.h>

namespace quillmar {

// Holds back the signals that end or stop a program from its terminal or
// from outside (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP). One that arrives
// meanwhile stays pending and is acted on when the hold is released, with
// its usual effect: no handler is installed.
class BreakHold {
 public:
  void hold();
  // Gives the process its signal mask back as it was before hold().
  void release();

 private:
  sigset_t before_{};
  bool held_ = false;
};

}  // namespace quillmar
