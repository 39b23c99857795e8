#pragma once

#include <string_view>

#include "driver/temporary_name.h"

namespace quillmar {

// The journal, in the current directory.
inline constexpr std::string_view kJournalName = "quillmar.log";

// The names a run works with, kept where the failure report can still read
// them after a stop.
struct RunNames {
  std::string_view argument;  // the log's name as given
  TemporaryName temporary;    // empty until it is made
  // The log line being handled; its bytes lie in the log's reader, which
  // keeps them until the next line is read.
  std::string_view line;
};

}  // namespace quillmar
