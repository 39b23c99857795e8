#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

#include "platform/file_system.h"

namespace quillmar {

// Who may write a file or a directory, from its permission bits and its
// access ACL: its owner, its group, anyone, and the users and groups that
// the ACL names, each only where the ACL's mask lets them.
struct Writers {
  uid_t owner = 0;
  gid_t group = 0;
  bool group_may = false;
  bool anyone_may = false;
  std::vector<uid_t> users;
  std::vector<gid_t> groups;
};

// Read through a descriptor, path-only ones included.
Result<Writers> writers_of(Handle handle, const struct stat& status);

// True when someone besides root and `acting` may write it: an owner who is
// neither, anyone, a named user who is neither, or a group other than
// root's own.
bool others_may_write(const Writers& writers, uid_t acting);

}  // namespace quillmar
