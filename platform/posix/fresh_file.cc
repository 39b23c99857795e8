#include "platform/posix/fresh_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/errors.h"
#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What may not be removed as a stopped run's file: it may be another
// user's, or reach a file elsewhere.
bool not_to_remove(const struct stat& status) {
  return !S_ISREG(status.st_mode) || status.st_nlink > 1 || !(status.st_mode & S_IWUSR);
}

// The entry, without following a link: ENOENT is left to the caller.
int look_at(Handle directory, const std::string& name, struct stat& status) {
  return system_calls.fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                          : errno;
}

// Removes the file open through `stale`, which `seen` describes, while the
// lock is held: a run that held it before may have removed it and made its
// own under the name meanwhile.
Outcome remove_locked(Handle directory, const std::string& name, Handle stale,
                      const struct stat& seen) {
  struct stat opened;
  if (system_calls.fstat(stale, &opened) != 0) return outcome_of_errno(errno, Request::other);
  if (!same_file(opened, seen)) return refused(Refusal::sharing_violation, Detail::another_run);
  if (not_to_remove(opened)) return refused(Refusal::access_denied, Detail::not_to_remove);
  if (Outcome held = hold_file(stale); !held.ok()) return held;
  struct stat named;
  if (int error = look_at(directory, name, named); error != 0)
    return error == ENOENT ? Outcome{} : outcome_of_errno(error, Request::open);
  if (!same_file(named, opened)) return refused(Refusal::sharing_violation, Detail::another_run);
  if (system_calls.unlinkat(directory, name.c_str(), 0) != 0 && errno != ENOENT)
    return outcome_of_errno(errno, Request::other);
  return {};
}

}  // namespace

Outcome hold_file(Handle handle) {
  if (system_calls.flock(handle, LOCK_EX | LOCK_NB) == 0) return {};
  if (errno == EWOULDBLOCK) return refused(Refusal::sharing_violation, Detail::another_run);
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return {};
  return outcome_of_errno(errno, Request::other);
}

Outcome remove_stale_file(Handle directory, const std::string& name) {
  struct stat seen;
  if (int error = look_at(directory, name, seen); error != 0)
    return error == ENOENT ? Outcome{} : outcome_of_errno(error, Request::open);
  if (not_to_remove(seen)) return refused(Refusal::access_denied, Detail::not_to_remove);
  Handle stale = system_calls.openat(directory, name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (stale < 0) {
    if (errno == ENOENT) return {};
    // A symbolic link put there since, or a file this user may not read.
    if (errno == ELOOP) return refused(Refusal::access_denied, Detail::planted_link);
    if (errno == EACCES) return refused(Refusal::access_denied, Detail::not_to_remove);
    return outcome_of_errno(errno, Request::open);
  }
  Outcome removed = remove_locked(directory, name, stale, seen);
  system_calls.close(stale);  // only looked at, never read or written
  return removed;
}

Result<Handle> create_fresh_file(Handle directory, const std::string& name, int access_flags) {
  int flags = access_flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  Handle made = system_calls.openat(directory, name.c_str(), flags, kFreshFileMode);
  if (made < 0) {
    if (errno == EEXIST) return {-1, refused(Refusal::sharing_violation, Detail::another_run)};
    return {-1, outcome_of_errno(errno, Request::create)};
  }
  Outcome held = hold_file(made);
  if (held.ok()) held = names_held_file(directory, name, made);
  if (held == refused(Refusal::file_not_found))
    held = refused(Refusal::sharing_violation, Detail::another_run);
  if (!held.ok()) {
    system_calls.close(made);
    return {-1, held};
  }
  return {made, {}};
}

Outcome names_held_file(Handle directory, const std::string& name, Handle held) {
  struct stat named;
  struct stat open;
  if (int error = look_at(directory, name, named); error != 0)
    return outcome_of_errno(error, Request::open);
  if (system_calls.fstat(held, &open) != 0) return outcome_of_errno(errno, Request::other);
  return same_file(named, open) ? Outcome{}
                                : refused(Refusal::sharing_violation, Detail::replaced_meanwhile);
}

}  // namespace quillmar
