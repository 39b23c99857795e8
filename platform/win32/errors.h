#pragma once

#include "platform/outcome.h"

namespace quillmar {

// Turns the code that GetLastError gives into a refusal or a medium failure.
Outcome outcome_of_win32_error(unsigned long error);

}  // namespace quillmar
