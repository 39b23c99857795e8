#pragma once

#include "failure/error.h"
#include "failure/step.h"
#include "platform/outcome.h"

namespace quillmar {

// A failure on its way to the failure report. Two places catch it: the
// program's end, which shows the report and closes the files, and the look
// at the old log right after the swap, which puts the old log back and lets
// the stop go on.
struct Stop {
  Error error;  // its number is shown, and is the exit status
  Step step;
  // What the request met, for the reason given with the report; for the
  // program's own stops only the detail, if any.
  Outcome outcome;
};

[[noreturn]] void stop_with_error(Error error, Step step, Detail detail = Detail::none);
// A refusal or a medium failure, turned into its error number.
[[noreturn]] void stop_with_error(Outcome outcome, Step step);

// Goes on when the request went well, else stops with its outcome.
inline void check(Outcome outcome, Step step) {
  if (!outcome.ok()) stop_with_error(outcome, step);
}
// The answer of a request that went well; else stops with its outcome.
template <typename T>
T checked(Result<T> result, Step step) {
  check(result.outcome, step);
  return result.value;
}

}  // namespace quillmar
