#pragma once

#include <string_view>

#include "textfile/open_file_table.h"

namespace quillmar {

// Gives the received file the current date by writing its first byte back
// over itself: the file system stamps a written file, and the content and
// length stay as they were. A missing file is created empty.
void redate_received_file(OpenFileTable& files, std::string_view path);

}  // namespace quillmar
