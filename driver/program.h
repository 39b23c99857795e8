#pragma once

#include <string_view>

#include "platform/buffer_sizes.h"
#include "platform/display.h"
#include "platform/error_output.h"
#include "platform/file_system.h"

namespace quillmar {

// The whole program for one command tail: the usage screen when the argument
// is empty, otherwise the rewrite pass. Gives the exit status: 0, or after a
// failure the error number that the report shows. The pass's buffers are
// the system's size.
int run_program(std::string_view tail, FileSystem& fs, Display& display, ErrorOutput& plain);
// The same with buffers of other sizes, as a test asks for.
int run_program(std::string_view tail, FileSystem& fs, Display& display, ErrorOutput& plain,
                const BufferSizes& sizes);

}  // namespace quillmar
