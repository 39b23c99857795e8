#include "platform/posix_shared_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_errors.h"
#include "platform/posix_path.h"

namespace quillmar {

namespace {

bool shared(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
}

// Anyone may hard-link a file they can see into such a directory, and the
// link then carries that file's owner: an entry with more than one link
// tells nothing about who put it there.
Detail distrusted(const struct stat& entry, const struct stat& directory) {
  bool owner = entry.st_uid == geteuid() || entry.st_uid == directory.st_uid;
  if (!owner) return Detail::planted_entry;
  if (!S_ISLNK(entry.st_mode) && entry.st_nlink > 1) return Detail::several_names;
  return Detail::none;
}

}  // namespace

SharedEntry look_at_shared_entry(const std::string& path) {
  SharedEntry entry;
  struct stat directory;
  if (stat(parent_directory(path).c_str(), &directory) != 0) {
    entry.outcome = outcome_of_errno(errno, Request::open);
    return entry;
  }
  if (!shared(directory)) return entry;
  entry.shared = true;
  if (lstat(path.c_str(), &entry.status) != 0) {
    if (errno != ENOENT) entry.outcome = outcome_of_errno(errno, Request::open);
    return entry;
  }
  entry.exists = true;
  entry.link = S_ISLNK(entry.status.st_mode);
  if (Detail detail = distrusted(entry.status, directory); detail != Detail::none)
    entry.outcome = refused(Refusal::access_denied, detail);
  return entry;
}

int shared_entry_flags(const SharedEntry& entry) {
  return entry.shared && !entry.link ? O_NOFOLLOW : 0;
}

Outcome confirm_shared_entry(const SharedEntry& entry, const struct stat& opened) {
  if (!entry.shared || !entry.exists || entry.link) return {};
  bool same = opened.st_dev == entry.status.st_dev && opened.st_ino == entry.status.st_ino;
  return same ? Outcome{} : refused(Refusal::access_denied, Detail::planted_link);
}

}  // namespace quillmar
