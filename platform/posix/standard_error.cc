#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/error_output.h"
#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

// A pipe whose reader has gone makes a write fail with EPIPE and raises
// SIGPIPE, whose default would end the run before its exit status gives the
// error number. The signal is held back for the write alone, and the one the
// write raised is taken, so that nothing of it is left once the mask is
// restored; its disposition is left as it was.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    system_calls.pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    sigset_t pending;
    system_calls.sigpending(&pending);
    pending_before_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalHeld() { system_calls.pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  // After a write that met EPIPE.
  void take_raised() {
    if (pending_before_) return;  // someone else's, which stays theirs
    const timespec now{};
    while (system_calls.sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t pipe_;
  sigset_t before_;
  bool pending_before_ = false;
};

}  // namespace

void StandardError::write(std::string_view text) {
  PipeSignalHeld held;
  while (!text.empty()) {
    ssize_t n = system_calls.write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) held.take_raised();
    if (n <= 0) return;  // nowhere left to say it
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace quillmar
