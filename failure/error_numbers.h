#pragma once

#include "failure/error.h"
#include "platform/outcome.h"

namespace quillmar {

// The two translation tables: a refusal of the file system, and a failure of
// the medium or device that a request met, as error numbers.
Error platform_error_number(Refusal refusal);
Error medium_error_number(MediumFailure failure);
// A medium failure is reported in preference to a refusal of the same request.
Error error_number(Outcome outcome);

}  // namespace quillmar
