#pragma once

#include "platform/file_system.h"

namespace quillmar {

// Gives the file open through `to` the extended attributes of the one open
// through `from` in the namespaces that belong to the file's content and
// access: its access ACL (system.posix_acl_access), user.*, security.* and
// trusted.*; an access ACL that `from` lacks is taken from `to`. An
// attribute the process may not read or set (EPERM, EACCES,
// ENOTSUP: trusted.* without CAP_SYS_ADMIN, a security module's label) is
// passed over, as a refused change of owner is; a full medium, a fault of
// the medium and any other refusal stop the copy.
Outcome copy_extended_attributes(Handle from, Handle to);

}  // namespace quillmar
