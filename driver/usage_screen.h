#pragma once

#include <array>
#include <string_view>

#include "driver/console_writer.h"

namespace quillmar {

extern const std::array<std::string_view, 23> kUsageLines;

// Clears the screen, shows the usage lines from line 1 and leaves the cursor
// at the start of the last of them.
void show_usage_screen(ConsoleWriter& console);

}  // namespace quillmar
