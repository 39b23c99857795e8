#pragma once

#include <sys/types.h>

#include "platform/outcome.h"

namespace quillmar {

// The run does the log owner's work with the log owner's rights, so that
// no line of the log and no link steers it further than the owner could
// go. Started by root, the program takes on the owner's identity for good:
// the owner's uid and groups, or, for a uid without an account, the log's
// group alone. A root-owned log keeps root. Started by anyone else, the
// program must be the owner's own run: access denied otherwise.
Outcome act_for_owner(uid_t owner, gid_t log_group);

}  // namespace quillmar
