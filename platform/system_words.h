#pragma once

#include <string_view>

#include "platform/outcome.h"

namespace quillmar {

// The system's own words for what a request met: for the system's code, or,
// where the program refused without one, for the code the system gives such
// a refusal. In English, without taking memory; valid until the next call.
// Empty when the system has no words for it.
std::string_view system_words(const Outcome& outcome);

}  // namespace quillmar
