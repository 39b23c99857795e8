#pragma once

// The system that the program is built for: its file system, its text
// display, its standard error and its command line. The build chooses the
// system (QUILLMAR_SYSTEM); its folder defines this.

#include <string_view>

#include "platform/display.h"
#include "platform/error_output.h"
#include "platform/file_system.h"

namespace quillmar {

using Program = int (*)(std::string_view tail, FileSystem& fs, Display& display,
                        ErrorOutput& plain);

// Runs the program with the system's own parts; gives its exit status.
int run_on_native_system(int argc, char** argv, Program program);

}  // namespace quillmar
