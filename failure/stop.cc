/*
 * Builds the Stop for either kind of failure and raises it.
 */
#include "failure/stop.h"

#include "failure/catch_stop.h"
#include "failure/error_numbers.h"

namespace quillmar {

void stop_with_error(Error error, Step step, Detail detail) {
  // Only the detail is set: the error is given, not worked out from an outcome.
  Outcome own;
  own.detail = detail;
  raise_stop(Stop{error, step, own});
}

void stop_with_error(Outcome outcome, Step step) {
  raise_stop(Stop{error_number(outcome), step, outcome});
}

}  // namespace quillmar
