#pragma once

#include <string_view>

#include "textfile/open_file_table.h"

namespace quillmar {

// Copies the log line by line into the temporary log, handing every line to
// the received-line handling on the way, and then puts the temporary log in
// the log's place. Until that last step the log is never changed.
void run_rewrite_pass(OpenFileTable& files, std::string_view argument);

}  // namespace quillmar
