/*
 * Refuses an entry of a shared directory that belongs to a third user; entries of other
 * directories pass unjudged.
 */
#include "platform/posix/shared_directory.h"

#include <unistd.h>

#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

bool shared(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
}

}  // namespace

Outcome judge_shared_entry(const struct stat& directory, const struct stat& entry) {
  if (!shared(directory)) return {};
  // In a /tmp of user 0, user 1000 may use entries of 0 and 1000, not of 1001.
  bool owner = entry.st_uid == system_calls.geteuid() || entry.st_uid == directory.st_uid;
  return owner ? Outcome{} : refused(Refusal::access_denied, Detail::planted_entry);
}

}  // namespace quillmar
