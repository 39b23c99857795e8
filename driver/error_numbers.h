#pragma once

#include "platform/outcome.h"

namespace quillmar {

int platform_error_number(Refusal refusal);
int medium_error_number(MediumFailure failure);
// A medium failure is reported in preference to a refusal of the same request.
int error_number(Outcome outcome);

}  // namespace quillmar
