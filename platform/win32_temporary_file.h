#pragma once

#include <string>

#include "platform/outcome.h"

namespace quillmar {

// The run's own file under the temporary name, on Win32. Names are given as
// an open prepares them.

// Makes way for a new file under `name`. What lies there is opened with share
// mode none, so a file that another program has open (another run's copy
// among them) is a sharing violation; a read-only file, a directory, anything
// but a disk file, or a link of either kind is access denied; any other file
// is deleted through that handle, never opened for writing.
Outcome make_way_for_new_file(const std::string& name);

// Renames the open file over `target` through its own handle, in one step,
// and flushes it. `last_look`, when given, is a handle on `target` that has
// kept writers out since the last look at it; it is closed right before the
// rename, which Windows refuses while any handle on `target` is open. A
// rename refused because another program holds `target` open is a sharing
// violation.
Outcome rename_over(void* file, const std::string& target, void* last_look);

}  // namespace quillmar
