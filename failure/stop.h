#pragma once

#include "failure/error.h"
#include "failure/step.h"
#include "platform/outcome.h"

namespace quillmar {

// A failure on its way to the failure report. Nothing catches it but the
// program's end, which shows the report and closes the files.
struct Stop {
  int error;  // the number shown
  Step step;
  // What the request met, for the reason given with the report; for the
  // program's own stops only the detail, if any.
  Outcome outcome;
};

[[noreturn]] void stop_with_error(Error error, Step step, Detail detail = Detail::none);
// A refusal or a medium failure, turned into its error number.
[[noreturn]] void stop_with_error(Outcome outcome, Step step);

}  // namespace quillmar
