#pragma once

#include <cstdint>
#include <optional>

namespace quillmar {

// DOS's critical-error handler (INT 24h) for the run: DOS calls it when a
// request meets a failure of the medium or of a device, and would ask
// "Abort, Retry, Ignore" without it. This one records the failure and
// answers "fail", so that the request comes back refused; where DOS does
// not allow a request to fail, it answers "ignore", and the request goes on
// as if it had succeeded. Either way the recorded failure is the request's
// outcome. (Where DOS allows neither, it takes "fail" for "abort" and ends
// the program, without the report.) It needs DOS 3.1 or later, which knows
// "fail".
class CriticalErrorHandler {
 public:
  // Installs the handler; the one before comes back at the end. DOS puts
  // back the vector kept in the program segment prefix when the program
  // ends, also when this is never destroyed.
  CriticalErrorHandler();
  ~CriticalErrorHandler();
  CriticalErrorHandler(const CriticalErrorHandler&) = delete;
  CriticalErrorHandler& operator=(const CriticalErrorHandler&) = delete;

  // Forgets what was recorded: called right before a request.
  static void forget();
  // The critical error's code recorded since forget, if any.
  static std::optional<unsigned> recorded();

 private:
  std::uint16_t previous_offset_ = 0;
  std::uint16_t previous_segment_ = 0;
};

}  // namespace quillmar
