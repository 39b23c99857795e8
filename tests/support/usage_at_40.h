#pragma once

#include <string>
#include <vector>

#include "driver/usage_screen.h"

namespace quillmar::testing {

// Lines 10 to 25 of the usage screen on a display of 40 by 25, worked out by
// hand from the printing rule: a line longer than the width starts on a line
// of its own and goes on at column 1 of the next; the screen scrolls within
// lines 1 to 24. The lines above depend on how the first lines wrap.
inline std::vector<std::string> usage_lines_10_to_25_at_width_40() {
  return {
      "                    QUILLMAR [FILENAME]",
      "",
      "",
      "where [FILENAME] is the fully qualified",
      "name of your Binkley log file.",
      "",
      "",
      "Example:            QUILLMAR C:\\BINKLEY\\",
      "BINKLEY.LOG",
      "",
      "",
      "This program is not guaranteed to work i",
      "n any way.  Use it at your own risk.",
      std::string(kUsageLines[22]),
      "",
      "",
  };
}

}  // namespace quillmar::testing
