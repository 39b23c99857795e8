#pragma once

#include <optional>

#include "platform/outcome.h"

namespace quillmar {

// DOS's error codes as INT 21h hands them back with the carry set, and as
// function 59h tells them more exactly: a refusal, or a failure of the
// medium where DOS reports one as a code of its own. Plain table work, so
// its tests run on every system.
Outcome outcome_of_dos_error(unsigned code);

// The code that DOS hands its critical-error handler (INT 24h) in the low
// byte of DI, for a failure of the medium or of a device. Its system code is
// the one that function 59h gives for the same failure.
Outcome outcome_of_critical_error(unsigned code);

// DOS's code for an outcome: its system code, or where the program refused
// without one, the code DOS gives such a refusal; 0 where DOS has none.
unsigned dos_code_of(const Outcome& outcome);

// What one request met: the critical error that the handler recorded during
// it, when there was one, whatever the request gave back; else DOS's code
// for its refusal, when it refused; else nothing wrong.
Outcome outcome_of_request(std::optional<unsigned> critical_error,
                           std::optional<unsigned> refusal_code);

}  // namespace quillmar
