#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/file_system.h"

namespace quillmar {

// An entry in a directory that anyone may write to and only an entry's owner
// may delete from (sticky and world-writable, as /tmp): any user may have
// put it there, a symbolic link or a hard link to a file of their choice
// among them. Such an entry is trusted only when it belongs to the user
// running the program or to the directory's owner, whatever the kernel's
// protected_symlinks and protected_hardlinks settings say.
struct SharedEntry {
  Outcome outcome;      // access denied for an entry that is not trusted
  bool shared = false;  // the entry lies in such a directory
  bool exists = false;
  bool link = false;  // a symbolic link, followed
  struct stat status {};
};

SharedEntry look_at_shared_entry(const std::string& path);

// The open flags such an entry needs: no link followed where the entry was
// none (a link put there since is refused).
int shared_entry_flags(const SharedEntry& entry);

// Whether the open file is the entry that was looked at, and not one put in
// its place since.
Outcome confirm_shared_entry(const SharedEntry& entry, const struct stat& opened);

}  // namespace quillmar
