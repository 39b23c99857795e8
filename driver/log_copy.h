#pragma once

#include "driver/run_names.h"
#include "textfile/open_file_table.h"

namespace quillmar {

// Copies the log line by line into the temporary log, handing every received
// line to the received-line handling, which re-dates, marks and journals it;
// the bytes after an end-of-file mark follow as they are. The line being
// handled stays in `names` for the failure report.
void copy_log_into_temporary_log(OpenFileTable& files, RunNames& names);

}  // namespace quillmar
