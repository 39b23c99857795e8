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
};

[[noreturn]] void stop_with_error(Error error, Step step);
// A refusal or a medium failure, turned into its error number.
[[noreturn]] void stop_with_error(Outcome outcome, Step step);

}  // namespace quillmar
