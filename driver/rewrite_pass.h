#pragma once

#include <string_view>

#include "driver/run_names.h"
#include "textfile/open_file_table.h"

namespace quillmar {

// Copies the log line by line into the temporary log, handing every line to
// the received-line handling on the way, and then puts the temporary log in
// the log's place. Until that last step the log is never changed.
// The names it works with stay in `names` for the failure report.
void run_rewrite_pass(OpenFileTable& files, RunNames& names);

}  // namespace quillmar
