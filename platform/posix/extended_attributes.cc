#include "platform/posix/extended_attributes.h"

#include <linux/limits.h>
#include <sys/xattr.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/posix/errors.h"
#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::array<std::string_view, 4> kCopiedPrefixes = {kAccessAcl, "user.", "security.",
                                                             "trusted."};

bool copied(std::string_view name) {
  for (std::string_view prefix : kCopiedPrefixes)
    if (name.starts_with(prefix) && (prefix.ends_with('.') || name == prefix)) return true;
  return false;
}

// What the process may not do with an attribute, which is no failure.
bool not_permitted(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP;
}

Outcome copy_one(Handle from, Handle to, const char* name, std::vector<char>& value) {
  ssize_t size = system_calls.fgetxattr(from, name, value.data(), value.size());
  if (size < 0) {
    // Removed since it was listed, or not for this process to read.
    if (errno == ENODATA || not_permitted(errno)) return {};
    return outcome_of_errno(errno, Request::read);
  }
  if (system_calls.fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0 &&
      !not_permitted(errno))
    return outcome_of_errno(errno, Request::write);
  return {};
}

// The copy's ACL is exactly the log's: one that the directory's default ACL
// gave the copy goes when the log had none. A removal refused is reported,
// not passed over as an attribute the copy cannot get: the entries left
// would let others read or write the new log. (The copy is the acting
// user's own, whose ACL that user may always change.)
Outcome drop_acl_not_in(Handle from, Handle to) {
  if (system_calls.fgetxattr(from, kAccessAcl, nullptr, 0) >= 0) return {};
  if (errno != ENODATA && errno != ENOTSUP) return outcome_of_errno(errno, Request::read);
  if (system_calls.fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
    return outcome_of_errno(errno, Request::write);
  return {};
}

}  // namespace

Outcome copy_extended_attributes(Handle from, Handle to) {
  if (Outcome dropped = drop_acl_not_in(from, to); !dropped.ok()) return dropped;
  // The largest list and the largest value the kernel keeps, so that one
  // request reads each.
  std::vector<char> names(XATTR_LIST_MAX);
  ssize_t length = system_calls.flistxattr(from, names.data(), names.size());
  if (length < 0) {
    if (errno == ENOTSUP) return {};  // a file system that keeps none
    return outcome_of_errno(errno, Request::read);
  }
  std::vector<char> value(XATTR_SIZE_MAX);
  for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
    std::string_view name(names.data() + at);
    at += name.size() + 1;
    if (!copied(name)) continue;
    if (Outcome one = copy_one(from, to, name.data(), value); !one.ok()) return one;
  }
  return {};
}

}  // namespace quillmar
