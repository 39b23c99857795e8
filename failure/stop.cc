#include "failure/stop.h"

#include "failure/error_numbers.h"

namespace quillmar {

void stop_with_error(Error error, Step step) {
  throw Stop{number(error), step};
}

void stop_with_error(Outcome outcome, Step step) {
  stop_with_error(error_number(outcome), step);
}

}  // namespace quillmar
