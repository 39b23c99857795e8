#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/posix_errors.h"
#include "platform/posix_extended_attributes.h"
#include "platform/posix_fresh_file.h"
#include "platform/posix_path.h"
#include "platform/posix_privileged_file.h"
#include "platform/posix_shared_directory.h"

namespace quillmar {

namespace {

int access_flags(Access access) {
  switch (access) {
    case Access::read:
      return O_RDONLY;
    case Access::write:
      return O_WRONLY;
    case Access::append:
      return O_WRONLY | O_APPEND;
    case Access::read_write:
      return O_RDWR;
  }
  return O_RDONLY;
}

bool writes(Access access) {
  return access != Access::read;
}

Outcome last_error(Request request) {
  return outcome_of_errno(errno, request);
}

bool names_nothing(Outcome outcome) {
  return outcome == refused(Refusal::file_not_found) || outcome == refused(Refusal::path_not_found);
}

// The path on disk for a name: as written when it exists, else in another
// letter case. Searched afresh each time, without the index.
struct Located {
  std::string path;
  bool exists = false;
  Outcome outcome;
};

Located locate(FileSystem& fs, std::string_view name) {
  DiskPath disk = disk_path(name);
  if (!disk.outcome.ok()) return {"", false, disk.outcome};
  struct stat status;
  if (lstat(disk.path.c_str(), &status) == 0) return {disk.path, true, {}};
  if (errno != ENOENT && errno != ENOTDIR) return {"", false, last_error(Request::open)};
  LetterCaseIndex keeps_nothing(fs, 0);
  MatchedPath match = match_letter_case(keeps_nothing, disk.path, Search::listing);
  return {match.path, match.exists, match.outcome};
}

std::string last_component(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Whether the located name gives the file open through held.
Outcome held_under(const Located& located, Handle held) {
  if (!located.outcome.ok()) return located.outcome;
  if (!located.exists) return refused(Refusal::file_not_found);
  return names_held_file(located.path, held);
}

// Renames the file at `from` onto the file that `to` names: through a
// symbolic link at `to`, so that the link stays and its file is replaced.
Outcome rename_over(FileSystem& fs, std::string_view to, const std::string& from, unsigned flags) {
  Located target = locate(fs, to);
  if (!target.outcome.ok()) return target.outcome;
  std::string path = target.path;
  char resolved[PATH_MAX];
  if (target.exists) {
    if (!realpath(path.c_str(), resolved)) return last_error(Request::open);
    path = resolved;
  }
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), flags) != 0) {
    // A file system that cannot swap two files says EINVAL.
    if (errno == EINVAL || errno == ENOSYS) return refused(Refusal::invalid_function);
    return last_error(Request::create);
  }
  return {};
}

const char* device_node(Device device) {
  switch (device) {
    case Device::keyboard:
      return "/dev/tty";
    case Device::printer1:
      return "/dev/lp0";
    case Device::printer2:
      return "/dev/lp1";
    case Device::printer3:
      return "/dev/lp2";
    case Device::serial1:
      return "/dev/ttyS0";
    case Device::serial2:
      return "/dev/ttyS1";
    case Device::screen:
    case Device::null:
      break;
  }
  return nullptr;
}

}  // namespace

PosixFileSystem::~PosixFileSystem() {
  while (!open_files_.empty()) close_on_disk(open_files_.begin()->first);
}

Result<Handle> PosixFileSystem::open(std::string_view name, Access access, Opening opening) {
  if (opening == Opening::fresh) return open_fresh(name, access);
  DiskPath disk = disk_path(name);
  if (!disk.outcome.ok()) return {-1, disk.outcome};
  // Where the index holds the directories on the way it answers, with no
  // request; elsewhere the name as written is tried first.
  MatchedPath known = match_letter_case(letter_case_index_, disk.path, Search::through_index);
  if (known.exists || !known.known) {
    Result<Handle> opened = open_on_disk(known.path, access, false);
    if (!names_nothing(opened.outcome)) return opened;
  }
  // Another program removed or renamed what the index gave, or made what it
  // did not have: that directory is listed once more.
  if (known.known) letter_case_index_.forget(known.directory);
  return open_searched(disk.path, access, opening);
}

Result<Handle> PosixFileSystem::open_searched(const std::string& path, Access access,
                                              Opening opening) {
  MatchedPath match = match_letter_case(letter_case_index_, path, Search::listing);
  if (match.outcome == refused(Refusal::path_not_found) && letter_case_index_.memory() > 0) {
    // A directory on the way may be gone or renamed since it was listed.
    // The run stops on this failure, so everything is listed afresh once.
    letter_case_index_.forget_everything();
    match = match_letter_case(letter_case_index_, path, Search::listing);
  }
  if (match.outcome.ok() && !match.exists && !match.listed) {
    // A missing file is made only after its directory is listed afresh, so
    // that a file another program made meanwhile in another case is found.
    letter_case_index_.forget(match.directory);
    match = match_letter_case(letter_case_index_, path, Search::listing);
  }
  if (!match.outcome.ok()) return {-1, match.outcome};
  if (match.exists) return open_on_disk(match.path, access, false);
  if (opening == Opening::existing) return {-1, refused(Refusal::file_not_found)};
  Result<Handle> made = open_on_disk(match.path, access, true);
  if (made.ok()) letter_case_index_.add(match.directory, last_component(match.path));
  return made;
}

// What lies under the name is another run's, or was left by a run that
// stopped and is removed; the new file is made only once nothing is there.
Result<Handle> PosixFileSystem::open_fresh(std::string_view name, Access access) {
  Located located = locate(*this, name);
  if (!located.outcome.ok()) return {-1, located.outcome};
  if (located.exists) {
    if (Outcome removed = remove_stale_file(located.path); !removed.ok()) return {-1, removed};
  }
  Result<Handle> made = create_fresh_file(located.path, access_flags(access));
  if (!made.ok()) return made;
  OpenFile file{located.path, 0, access, false};  // flushed through its own handle
  file.fresh = true;
  open_files_[made.value] = file;
  return made;
}

Result<Handle> PosixFileSystem::open_on_disk(const std::string& path, Access access, bool create) {
  // The journal is the one file opened to append to.
  SharedEntry shared;
  if (access == Access::append) {
    shared = look_at_shared_entry(path);
    if (!shared.outcome.ok()) return {-1, shared.outcome};
    if (shared.shared && !shared.exists && !create) return {-1, refused(Refusal::file_not_found)};
  }
  // O_NONBLOCK keeps a FIFO or a serial line from holding the open; a regular
  // file ignores it.
  int flags = access_flags(access) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | shared_entry_flags(shared);
  if (create) flags |= O_CREAT | O_EXCL;
  Handle handle = ::open(path.c_str(), flags, 0666);
  if (handle < 0) {
    int error = errno;
    // Another program (another run, say) made it between the look and the
    // create: open what it made, with the checks of a file that was there. A
    // name that still gives no file (a link to nothing) is refused as before.
    if (error == EEXIST && create) {
      Result<Handle> made_meanwhile = open_on_disk(path, access, false);
      if (made_meanwhile.outcome != refused(Refusal::file_not_found)) return made_meanwhile;
    }
    struct stat status;
    // A link put in the place of what was looked at in a shared directory.
    if (error == ELOOP && shared.shared)
      return {-1, refused(Refusal::access_denied, Detail::planted_link)};
    // A FIFO without a reader, or a socket.
    if (error == ENXIO && stat(path.c_str(), &status) == 0 && !S_ISCHR(status.st_mode) &&
        !S_ISBLK(status.st_mode))
      return {-1, refused(Refusal::access_denied, Detail::not_ordinary_file)};
    if (error == ENOENT && !create) return {-1, refused(Refusal::file_not_found)};
    return {-1, outcome_of_errno(error, create ? Request::create : Request::open)};
  }
  struct stat status;
  Outcome checked;
  if (fstat(handle, &status) != 0) {
    checked = last_error(Request::other);
  } else if (!S_ISREG(status.st_mode)) {
    checked = refused(Refusal::access_denied, Detail::not_ordinary_file);
  } else if (writes(access) && !(status.st_mode & S_IWUSR)) {
    // The read-only attribute holds for root too.
    checked = refused(Refusal::access_denied, Detail::read_only);
  } else if (access == Access::append) {
    checked = confirm_shared_entry(shared, status);
  } else if (access == Access::read_write) {
    checked = refuse_unsafe_to_write_back(handle, status);
  }
  if (!checked.ok()) {
    ::close(handle);
    return {-1, checked};
  }
  open_files_[handle] = OpenFile{path, static_cast<std::uint64_t>(status.st_dev), access, false};
  return {handle, {}};
}

// Both are asked before a byte is read, so that nothing of such a file moves.
Outcome PosixFileSystem::refuse_unsafe_to_write_back(Handle handle, const struct stat& status) {
  if (Outcome privileged = refuse_privileged_file(handle, status); !privileged.ok())
    return privileged;
  Result<bool> pseudo =
      pseudo_file_systems_.holds(handle, static_cast<std::uint64_t>(status.st_dev));
  if (!pseudo.ok()) return pseudo.outcome;
  return pseudo.value ? refused(Refusal::access_denied, Detail::kernel_file) : Outcome{};
}

Result<Handle> PosixFileSystem::open_device(Device device, Access access) {
  const char* node = device_node(device);
  if (!node) return {-1, refused(Refusal::invalid_function)};
  Handle handle = ::open(node, access_flags(access) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) {
    if (errno == ENOENT) return {-1, failed(MediumFailure::unit_not_recognised)};
    return {-1, last_error(Request::open)};
  }
  int flags = fcntl(handle, F_GETFL);
  if (flags < 0 || fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    Outcome outcome = last_error(Request::other);
    ::close(handle);
    return {-1, outcome};
  }
  open_files_[handle] = OpenFile{node, 0, access, device == Device::keyboard};
  return {handle, {}};
}

Result<std::size_t> PosixFileSystem::read(Handle handle, char* into, std::size_t count) {
  ssize_t n;
  do {
    n = ::read(handle, into, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {0, last_error(Request::read)};
  auto file = open_files_.find(handle);
  if (file != open_files_.end() && file->second.keyboard) {
    // The terminal ends a typed line with a line feed; the keyboard the log
    // reader expects ends it with a carriage return.
    for (ssize_t i = 0; i < n; ++i)
      if (into[i] == '\n') into[i] = '\r';
  }
  return {static_cast<std::size_t>(n), {}};
}

Result<std::size_t> PosixFileSystem::write(Handle handle, std::string_view bytes) {
  ssize_t n;
  do {
    n = ::write(handle, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  return written_by(handle, n);
}

// What a write gave: a full medium writes nothing, with no failure.
Result<std::size_t> PosixFileSystem::written_by(Handle handle, ssize_t n) {
  if (n < 0) {
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return {0, {}};  // a full medium
    return {0, last_error(Request::write)};
  }
  note_written(handle);
  return {static_cast<std::size_t>(n), {}};
}

void PosixFileSystem::note_written(Handle handle) {
  auto file = open_files_.find(handle);
  if (file != open_files_.end() && file->second.access == Access::read_write)
    written_file_systems_.try_emplace(file->second.device, file->second.path);
}

Result<std::size_t> PosixFileSystem::read_at(Handle handle, std::uint64_t offset, char* into,
                                             std::size_t count) {
  ssize_t n;
  do {
    n = ::pread(handle, into, count, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {0, last_error(Request::read)};
  return {static_cast<std::size_t>(n), {}};
}

Result<std::size_t> PosixFileSystem::write_at(Handle handle, std::uint64_t offset,
                                              std::string_view bytes) {
  ssize_t n;
  do {
    n = ::pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return written_by(handle, n);
}

Outcome PosixFileSystem::close(Handle handle) {
  int error = close_on_disk(handle);
  if (error != 0 && error != EINTR) return outcome_of_errno(error, Request::write);
  return {};
}

// A fresh file still under its own name once it has the log's permission
// bits is a copy that a failure leaves behind: it is made readable by its
// owner alone again, so that a private log's copy is not left open to others
// and a read-only log's copy does not stop the next run as a read-only file.
// Gives the close's errno, or 0.
int PosixFileSystem::close_on_disk(Handle handle) {
  auto file = open_files_.find(handle);
  if (file != open_files_.end()) {
    if (file->second.given_attributes && file->second.under_own_name)
      fchmod(handle, kFreshFileMode);  // the failure is reported already
    open_files_.erase(file);
  }
  return ::close(handle) == 0 ? 0 : errno;
}

Outcome PosixFileSystem::flush(Handle handle) {
  if (fsync(handle) != 0) return last_error(Request::write);
  return {};
}

Outcome PosixFileSystem::flush_written_files() {
  for (const auto& [device, path] : written_file_systems_) {
    Handle handle = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) {
      sync();  // the file went away since; flushing everything covers its file system too
      continue;
    }
    int flushed = syncfs(handle);
    int error = errno;
    ::close(handle);
    if (flushed != 0) return outcome_of_errno(error, Request::write);
  }
  written_file_systems_.clear();
  return {};
}

Outcome PosixFileSystem::flush_directory_of(std::string_view name) {
  Located located = locate(*this, name);
  if (!located.outcome.ok()) return located.outcome;
  std::string path = located.path;
  char target[PATH_MAX];
  if (located.exists && realpath(path.c_str(), target)) path = target;
  Handle directory =
      ::open(parent_directory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (directory < 0) return last_error(Request::open);
  int flushed = fsync(directory);
  int error = errno;
  ::close(directory);
  // Some file systems cannot flush a directory at all.
  if (flushed != 0 && error != EINVAL) return outcome_of_errno(error, Request::write);
  return {};
}

Result<FileId> PosixFileSystem::identity(Handle handle) {
  struct stat status;
  if (fstat(handle, &status) != 0) return {{}, last_error(Request::other)};
  return {FileId{static_cast<std::uint64_t>(status.st_dev), status.st_ino}, {}};
}

Result<FileId> PosixFileSystem::identity(std::string_view name) {
  Located located = locate(*this, name);
  if (!located.outcome.ok()) return {{}, located.outcome};
  if (!located.exists) return {{}, refused(Refusal::file_not_found)};
  struct stat status;
  if (stat(located.path.c_str(), &status) != 0) return {{}, last_error(Request::other)};
  return {FileId{static_cast<std::uint64_t>(status.st_dev), status.st_ino}, {}};
}

Result<std::uint64_t> PosixFileSystem::length(Handle handle) {
  struct stat status;
  if (fstat(handle, &status) != 0) return {0, last_error(Request::other)};
  return {static_cast<std::uint64_t>(status.st_size), {}};
}

Result<bool> PosixFileSystem::held_elsewhere(Handle handle) {
  // A write lease is granted only while no other open file description
  // refers to the file. Another program's open while it is held breaks it,
  // and the kernel tells the holder with a signal: SIGIO would end this
  // program, so it asks for SIGURG, which is ignored unless handled.
  if (fcntl(handle, F_SETSIG, SIGURG) != 0) return {false, {}};
  if (fcntl(handle, F_SETLEASE, F_WRLCK) != 0) {
    // No lease for this process or on this file system: it cannot be told.
    return {errno == EAGAIN || errno == EBUSY, {}};
  }
  // An open that came in meanwhile waits for the lease to be given up.
  int lease = fcntl(handle, F_GETLEASE);
  fcntl(handle, F_SETLEASE, F_UNLCK);
  return {lease >= 0 && lease != F_WRLCK, {}};
}

Outcome PosixFileSystem::hold(Handle handle) {
  return hold_file(handle);
}

Outcome PosixFileSystem::copy_attributes(Handle from, Handle to) {
  if (auto copy = open_files_.find(to); copy != open_files_.end() && copy->second.fresh)
    copy->second.given_attributes = true;
  struct stat source;
  struct stat target;
  if (fstat(from, &source) != 0 || fstat(to, &target) != 0) return last_error(Request::other);
  // The owner first: changing it may clear the set-user-ID bit. Only a
  // privileged process may change it, and a refusal is no failure.
  if ((source.st_uid != target.st_uid || source.st_gid != target.st_gid) &&
      fchown(to, source.st_uid, source.st_gid) != 0 && errno != EPERM && errno != EACCES)
    return last_error(Request::other);
  if (Outcome copied = copy_extended_attributes(from, to); !copied.ok()) return copied;
  if (fchmod(to, source.st_mode & 07777) != 0) return last_error(Request::other);
  return {};
}

Outcome PosixFileSystem::check_removable(std::string_view name) {
  Located located = locate(*this, name);
  if (!located.outcome.ok()) return located.outcome;
  if (!located.exists) return refused(Refusal::file_not_found);
  struct stat status;
  if (stat(located.path.c_str(), &status) != 0) return last_error(Request::open);
  if (!S_ISREG(status.st_mode)) return refused(Refusal::file_not_found, Detail::not_ordinary_file);
  if (!(status.st_mode & S_IWUSR)) return refused(Refusal::access_denied, Detail::read_only);
  return {};
}

Outcome PosixFileSystem::replace(std::string_view to, std::string_view from, Handle held) {
  Located source = locate(*this, from);
  if (Outcome named = held_under(source, held); !named.ok()) return named;
  Outcome renamed = rename_over(*this, to, source.path, 0);
  if (renamed.ok()) note_moved(source.path, held, false);
  return renamed;
}

Result<Swap> PosixFileSystem::exchange(std::string_view to, std::string_view from, Handle held) {
  Located source = locate(*this, from);
  if (Outcome named = held_under(source, held); !named.ok()) return {Swap::swapped, named};
  Outcome swapped = rename_over(*this, to, source.path, RENAME_EXCHANGE);
  if (swapped == refused(Refusal::invalid_function)) return {Swap::not_supported, {}};
  if (swapped.ok()) note_moved(source.path, held, true);
  return {Swap::swapped, swapped};
}

// The fresh file leaves its name when it is the file moved from there; when
// another held file is swapped out of its name, the fresh file, which lay in
// that file's place, is back (the old log put back after the swap).
void PosixFileSystem::note_moved(const std::string& from, Handle held, bool swapped) {
  for (auto& [handle, file] : open_files_) {
    if (!file.fresh || file.path != from) continue;
    if (handle == held)
      file.under_own_name = false;
    else if (swapped)
      file.under_own_name = true;
  }
}

// The old log is removed while the run holds it: another run finds it held
// until it is gone.
Outcome PosixFileSystem::remove(std::string_view name, Handle held) {
  Located located = locate(*this, name);
  if (Outcome named = held_under(located, held); !named.ok()) return named;
  if (unlink(located.path.c_str()) != 0) return last_error(Request::other);
  return {};
}

Outcome PosixFileSystem::list_directory(std::string_view directory,
                                        const std::function<void(std::string_view)>& each) {
  return list_names(std::string(directory), each);
}

}  // namespace quillmar
