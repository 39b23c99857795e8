#pragma once

#include <string>

#include "textfile/line_reader.h"
#include "textfile/open_file_table.h"

namespace quillmar {

// Writes what the temporary log, and for a newly received file the journal,
// receive for one line of the log: a received line that is not a mail bundle
// has its file re-dated and is marked; every other line is copied unchanged.
// `marked` is room for the marked line that the caller keeps from one line
// to the next, so that a pass takes no memory line by line.
void handle_log_line(OpenFileTable& files, const LogLine& line, std::string& marked);

}  // namespace quillmar
