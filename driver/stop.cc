/*
 * Raises a Stop by throwing it, first turning an Outcome into its error number.
 */
#include "driver/stop.h"

#include "driver/error_numbers.h"

namespace quillmar {

void stop_with_error(int error, Step step) {
  throw Stop{error, step};
}

void stop_with_error(Outcome outcome, Step step) {
  throw Stop{error_number(outcome), step};
}

}  // namespace quillmar
