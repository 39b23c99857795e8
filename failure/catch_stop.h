#pragma once

#include "failure/function_ref.h"
#include "failure/stop.h"

namespace quillmar {

// How a stop travels from where it is raised to the place that catches it.
// The build chooses the way (QUILLMAR_STOP): as an exception, or, where the
// compiler has no exceptions, by a jump back to the place (platform/jump.h),
// which runs no destructor of what lies between.

// Sends the stop to the innermost place that catches it. Never returns.
[[noreturn]] void raise_stop(const Stop& stop);

// Runs `work`. A stop raised inside it ends `work` there and is handed to
// `at_stop`, which may raise it again to let it go on.
void catch_stop(FunctionRef<void()> work, FunctionRef<void(const Stop&)> at_stop);

// Runs `work`. When the program's own memory runs out inside it, `work`
// ends there and `at_exhaustion` runs instead.
void catch_memory_exhaustion(FunctionRef<void()> work, FunctionRef<void()> at_exhaustion);

}  // namespace quillmar
