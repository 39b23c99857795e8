#pragma once

#include "platform/outcome.h"

namespace quillmar {

// The kind of request that met an errno value; some values mean different
// things for different requests.
enum class Request { open, create, read, write, other };

Outcome outcome_of_errno(int error, Request request);

}  // namespace quillmar
