#pragma once

#include <sys/stat.h>

#include "platform/file_system.h"

namespace quillmar {

// A write clears a file's set-user-ID and set-group-ID bits and its file
// capabilities: a program re-dated that way would lose its privileges. Such
// a file (set-user-ID; set-group-ID with group-execute, since without it the
// bit marks mandatory locking and no privilege; or one that carries
// security.capability) is access denied. The attribute is asked only of a
// file that some execute bit makes a program, through any handle of it,
// path-only ones included, so that nothing is opened for data first.
Outcome refuse_privileged_file(Handle handle, const struct stat& status);

}  // namespace quillmar
