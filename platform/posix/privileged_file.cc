/*
 * Judges a file by the caller's stat first, and asks for an attribute only when the mode bits have
 * not settled the answer.
 */
#include "platform/posix/privileged_file.h"

#include <sys/xattr.h>

#include <cerrno>

#include "platform/posix/descriptor.h"
#include "platform/posix/errors.h"
#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

constexpr const char* kCapabilityAttribute = "security.capability";

}  // namespace

Outcome refuse_privileged_file(Handle handle, const struct stat& status) {
  mode_t mode = status.st_mode;
  if ((mode & S_ISUID) || ((mode & S_ISGID) && (mode & S_IXGRP)))
    return refused(Refusal::access_denied, Detail::privileged_file);
  if (!(mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return {};
  // A size of 0 asks only for the value's length, so no buffer is needed; even an empty value
  // refuses the file.
  if (system_calls.getxattr(reopening_name(handle).c_str(), kCapabilityAttribute, nullptr, 0) >= 0)
    return refused(Refusal::access_denied, Detail::privileged_file);
  // No such attribute, or a file system that keeps none.
  if (errno == ENODATA || errno == ENOTSUP) return {};
  return outcome_of_errno(errno, Request::other);
}

}  // namespace quillmar
