#pragma once

#include <sys/stat.h>

#include "platform/file_system.h"

namespace quillmar {

// An entry in a directory that anyone may write to and only an entry's owner
// may delete from (sticky and world-writable, as /tmp): any user may have
// put it there. Such an entry is used only when it belongs to the user
// running the program or to the directory's owner, whatever the kernel's
// protected_symlinks and protected_hardlinks settings say.
Outcome judge_shared_entry(const struct stat& directory, const struct stat& entry);

}  // namespace quillmar
