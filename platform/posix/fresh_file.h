#pragma once

#include <sys/types.h>

#include <string>

#include "platform/file_system.h"

namespace quillmar {

// A file that other runs of this program leave alone: each run holds the
// files it means to keep under a temporary name with an exclusive flock(2)
// on an open descriptor, and removes a file found there only while it holds
// that lock itself. The lock is released when the descriptor is closed.
// Every request is made relative to the handle of the directory the name
// lies in.

// A fresh file is readable and writable by its owner alone.
constexpr mode_t kFreshFileMode = 0600;

// Holds the open file: a sharing violation when another run holds it.
// Where the file system keeps no such locks (ENOLCK, as on some network file
// systems), there is no lock to take and the run goes on: the exclusive
// creation and the checks by name below still keep two runs apart.
Outcome hold_file(Handle handle);

// Removes the ordinary file `name` of the directory, left by a run that
// stopped, without opening it for writing. A file that another run holds is
// a sharing violation; a read-only file, one with more than one link,
// anything but an ordinary file and a symbolic link are access denied. A
// file that is gone meanwhile is no failure.
Outcome remove_stale_file(Handle directory, const std::string& name);

// Creates a new file `name` in the directory, readable and writable by its
// owner alone, and holds it. A file that appears there meanwhile, or a file
// that another run takes over before it is held, is a sharing violation.
Result<Handle> create_fresh_file(Handle directory, const std::string& name, int access_flags);

// Whether the name still gives the file open through held: a sharing
// violation when it gives another file, file_not_found when it gives none.
Outcome names_held_file(Handle directory, const std::string& name, Handle held);

}  // namespace quillmar
