#include "platform/posix/file_system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/acting_user.h"
#include "platform/posix/errors.h"
#include "platform/posix/extended_attributes.h"
#include "platform/posix/fresh_file.h"
#include "platform/posix/privileged_file.h"
#include "platform/posix/shared_directory.h"
#include "platform/posix/system_calls.h"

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

Outcome last_error(Request request) {
  return outcome_of_errno(errno, request);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct Status {
  struct stat value {};
  Outcome outcome;
};

Status status_of(Handle handle) {
  Status status;
  if (system_calls.fstat(handle, &status.value) != 0) status.outcome = last_error(Request::other);
  return status;
}

// The entry a place names now, without following a link.
Status entry_now(const Place& place) {
  Status status;
  if (system_calls.fstatat(place.directory.get(), place.name.c_str(), &status.value,
                           AT_SYMLINK_NOFOLLOW) != 0)
    status.outcome = errno == ENOENT ? refused(Refusal::file_not_found) : last_error(Request::open);
  return status;
}

// Whether someone besides root and the acting user may write what the
// handle holds.
Result<bool> written_by_others(Handle handle, uid_t acting) {
  Status status = status_of(handle);
  if (!status.outcome.ok()) return {false, status.outcome};
  Result<Writers> writers = writers_of(handle, status.value);
  if (!writers.ok()) return {false, writers.outcome};
  return {others_may_write(writers.value, acting), {}};
}

// Access denied when others may write it, for a run that acts as root:
// what they wrote there would steer root.
Outcome refuse_written_by_others_for_root(Handle handle) {
  if (system_calls.geteuid() != 0) return {};
  Result<bool> others = written_by_others(handle, 0);
  if (!others.ok()) return others.outcome;
  return others.value ? refused(Refusal::access_denied, Detail::others_may_write) : Outcome{};
}

// A second name in a directory others may write may be theirs, for a file
// of their choice; who may write the directory matters for no other file.
Outcome refuse_second_name_of_others(const Place& place) {
  if (place.status.st_nlink <= 1) return {};
  Result<bool> others = written_by_others(place.directory.get(), system_calls.geteuid());
  if (!others.ok()) return others.outcome;
  return others.value ? refused(Refusal::access_denied, Detail::several_names) : Outcome{};
}

Outcome refuse_unsafe_to_append(const Place& place) {
  Status directory = status_of(place.directory.get());
  if (!directory.outcome.ok()) return directory.outcome;
  if (place.status.st_nlink > 1) return refused(Refusal::access_denied, Detail::several_names);
  if (Outcome root = refuse_written_by_others_for_root(place.directory.get()); !root.ok())
    return root;
  return judge_shared_entry(directory.value, place.status);
}

Outcome refuse_unwritable_directory(Handle directory) {
  if (system_calls.faccessat(directory, "", W_OK, AT_EMPTY_PATH) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return last_error(Request::create);
  if (system_calls.access(reopening_name(directory).c_str(), W_OK) == 0) return {};
  return last_error(Request::create);
}

// Opens what a path-only handle holds for data, without looking the name up
// again: by its number in the kernel's directory of the process's
// descriptors, which gives that very file; where there is no such directory
// (`descriptors` -1), by the name in its directory, checked to be the same
// file.
Result<Handle> reopen(const Place& place, int flags, Result<Handle> descriptors) {
  if (!descriptors.ok()) return descriptors;
  flags |= O_CLOEXEC | O_NOCTTY;
  if (descriptors.value >= 0) {
    DescriptorNumber number(place.entry.get());
    Handle handle = system_calls.openat(descriptors.value, number.c_str(), flags, 0);
    if (handle >= 0) return {handle, {}};
    if (errno != ENOENT) return {-1, last_error(Request::open)};
  }
  Handle handle = system_calls.openat(place.directory.get(), place.name.c_str(),
                                      flags | O_NOFOLLOW | O_NONBLOCK, 0);
  if (handle < 0) return {-1, last_error(Request::open)};
  Status opened = status_of(handle);
  if (opened.outcome.ok() && !same_file(opened.value, place.status))
    opened.outcome = refused(Refusal::sharing_violation, Detail::replaced_meanwhile);
  if (!opened.outcome.ok()) {
    system_calls.close(handle);
    return {-1, opened.outcome};
  }
  return {handle, {}};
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

// The handles of a place the run does not keep, closed when it goes out of
// use; the place's room stays for the next walk.
class HandlesLetGo {
 public:
  explicit HandlesLetGo(Place* place) : place_(place) {}
  ~HandlesLetGo() {
    if (!place_) return;
    place_->entry.reset();
    place_->directory.reset();
  }
  HandlesLetGo(const HandlesLetGo&) = delete;
  HandlesLetGo& operator=(const HandlesLetGo&) = delete;

 private:
  Place* place_;
};

}  // namespace

PosixFileSystem::~PosixFileSystem() {
  while (!open_files_.empty()) close_on_disk(open_files_.begin()->first);
}

// Opened at the first reopen and kept for the run, so that a reopen looks up
// one name rather than the whole way through /proc; one that could not be
// opened is asked for again at the next reopen. Only the kernel's own is
// taken: where /proc is missing or another file system, there is none (-1)
// for the rest of the run.
Result<Handle> PosixFileSystem::descriptor_directory() {
  if (descriptor_directory_.valid() || no_descriptor_directory_)
    return {descriptor_directory_.get(), {}};
  Descriptor opened(system_calls.open(kDescriptorDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  if (!opened.valid()) {
    if (errno != ENOENT) return {-1, last_error(Request::open)};
    no_descriptor_directory_ = true;
    return {-1, {}};
  }
  struct statfs file_system;
  if (system_calls.fstatfs(opened.get(), &file_system) != 0)
    return {-1, last_error(Request::other)};
  if (type_of(file_system) == PROC_SUPER_MAGIC)
    descriptor_directory_ = std::move(opened);
  else
    no_descriptor_directory_ = true;
  return {descriptor_directory_.get(), {}};
}

Place& PosixFileSystem::place_of(std::string_view name) {
  auto known = places_.find(name);
  if (known != places_.end()) return known->second;
  return walk_again(name);
}

Place& PosixFileSystem::walked(std::string_view name, Last last) {
  DirectoryLister lister = [this](Handle directory, const std::string& path, const auto& each) {
    listing_through_ = directory;
    listing_path_ = path;
    Outcome listed = list_directory(path, each);
    listing_through_ = -1;
    return listed;
  };
  walk(name, walks_, letter_case_index_, lister, walked_, last);
  return walked_;
}

Place& PosixFileSystem::walk_again(std::string_view name, Last last) {
  return places_.insert_or_assign(std::string(name), std::move(walked(name, last))).first->second;
}

Outcome PosixFileSystem::act_for_owner_of(std::string_view name) {
  Place& log = walk_again(name);
  if (!log.outcome.ok()) return log.outcome;
  if (!log.exists) return refused(Refusal::file_not_found);
  uid_t owner = log.status.st_uid;
  if (Outcome links = judge_links(log, owner); !links.ok()) return links;
  // A log with two names would be replaced under one while a mailer appends
  // to the other.
  if (!S_ISREG(log.status.st_mode))
    return refused(Refusal::access_denied, Detail::not_ordinary_file);
  if (log.status.st_nlink > 1) return refused(Refusal::access_denied, Detail::several_names);
  if (owner == 0) {
    if (Outcome log_itself = refuse_written_by_others_for_root(log.entry.get()); !log_itself.ok())
      return log_itself;
    if (Outcome directory = refuse_written_by_others_for_root(log.directory.get()); !directory.ok())
      return directory;
  }
  if (Outcome acting = act_for_owner(owner, log.status.st_gid); !acting.ok()) return acting;
  log_ = RunLog{std::string(name), log.status};
  return {};
}

Result<Handle> PosixFileSystem::open(std::string_view name, Access access, Opening opening) {
  // What lies under the temporary name is looked at, never followed. A
  // received file is opened once; what the run acts on again is kept.
  Place& place = opening == Opening::fresh      ? walk_again(name, Last::as_it_is)
                 : access == Access::read_write ? walked(name)
                                                : place_of(name);
  HandlesLetGo received(access == Access::read_write ? &place : nullptr);
  if (!place.outcome.ok()) return {-1, place.outcome};
  if (!place.links.empty()) {
    if (Outcome links = judge_links(place, system_calls.geteuid()); !links.ok()) return {-1, links};
  }
  if (opening == Opening::fresh) return open_fresh(place, access);
  if (place.exists) return open_found(place, access);
  if (opening == Opening::existing) return {-1, refused(Refusal::file_not_found)};
  return create(place, access);
}

// What lies under the name is another run's, or was left by a run that
// stopped and is removed; the new file is made only once nothing is there.
Result<Handle> PosixFileSystem::open_fresh(Place& place, Access access) {
  if (Outcome swappable = refuse_unswappable(place); !swappable.ok()) return {-1, swappable};
  if (place.exists) {
    if (Outcome removed = remove_stale_file(place.directory.get(), place.name); !removed.ok())
      return {-1, removed};
  }
  Result<Handle> made = create_fresh_file(place.directory.get(), place.name, access_flags(access));
  if (!made.ok()) return made;
  if (Outcome owned = give_log_owner(made.value); !owned.ok()) {
    system_calls.unlinkat(place.directory.get(), place.name.c_str(),
                          0);  // still held: no other run's
    system_calls.close(made.value);
    return {-1, owned};
  }
  OpenFile file{0, access, false, true};  // flushed through its own handle
  note_open(made.value, file);
  return made;
}

// The copy must be able to take the log's place: the run may write both
// directories, and, acting as root, no one else may.
Outcome PosixFileSystem::refuse_unswappable(const Place& place) {
  if (Outcome own = refuse_written_by_others_for_root(place.directory.get()); !own.ok()) return own;
  if (Outcome own = refuse_unwritable_directory(place.directory.get()); !own.ok()) return own;
  if (!log_) return {};
  auto log = places_.find(log_->name);
  if (log == places_.end()) return {};
  return refuse_unwritable_directory(log->second.directory.get());
}

// The copy becomes the log: it belongs to whoever the log belongs to, its
// group set on its own where only the group differs.
Outcome PosixFileSystem::give_log_owner(Handle made) {
  if (!log_) return {};
  const struct stat& log = log_->status;
  Status copy = status_of(made);
  if (!copy.outcome.ok()) return copy.outcome;
  uid_t owner = copy.value.st_uid == log.st_uid ? static_cast<uid_t>(-1) : log.st_uid;
  if (owner == static_cast<uid_t>(-1) && copy.value.st_gid == log.st_gid) return {};
  if (system_calls.fchown(made, owner, log.st_gid) != 0)
    return refused(Refusal::access_denied, Detail::owner_not_in_group);
  return {};
}

Outcome PosixFileSystem::refuse_untrusted(const Place& place, Access access) {
  const struct stat& status = place.status;
  if (!S_ISREG(status.st_mode)) return refused(Refusal::access_denied, Detail::not_ordinary_file);
  if (writes(access) && !(status.st_mode & S_IWUSR))  // the read-only attribute holds for root too
    return refused(Refusal::access_denied, Detail::read_only);
  if (access == Access::read_write) {
    if (Outcome second = refuse_second_name_of_others(place); !second.ok()) return second;
    return refuse_unsafe_to_write_back(place);
  }
  if (access == Access::append) return refuse_unsafe_to_append(place);
  if (status.st_nlink > 1) return refused(Refusal::access_denied, Detail::several_names);
  return {};
}

// Both are asked before a byte is read, so that nothing of such a file moves.
Outcome PosixFileSystem::refuse_unsafe_to_write_back(const Place& place) {
  if (Outcome privileged = refuse_privileged_file(place.entry.get(), place.status);
      !privileged.ok())
    return privileged;
  Result<bool> pseudo = pseudo_file_systems_.holds(place.entry.get(),
                                                   static_cast<std::uint64_t>(place.status.st_dev));
  if (!pseudo.ok()) return pseudo.outcome;
  return pseudo.value ? refused(Refusal::access_denied, Detail::kernel_file) : Outcome{};
}

Result<Handle> PosixFileSystem::open_found(const Place& place, Access access) {
  if (Outcome trusted = refuse_untrusted(place, access); !trusted.ok()) return {-1, trusted};
  Result<Handle> opened = reopen(place, access_flags(access), descriptor_directory());
  if (!opened.ok()) return opened;
  return added(opened.value, place.status, access);
}

// A missing file is made in the directory that was found, never through a
// link put there since.
Result<Handle> PosixFileSystem::create(Place& place, Access access) {
  if (access == Access::append) {
    if (Outcome root = refuse_written_by_others_for_root(place.directory.get()); !root.ok())
      return {-1, root};
  }
  int flags = access_flags(access) | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  mode_t mode = access == Access::append ? kFreshFileMode : 0666;
  Handle made = system_calls.openat(place.directory.get(), place.name.c_str(), flags, mode);
  if (made < 0) {
    int error = errno;
    // Another program (another run, say) made it between the look and the
    // create: open what it made, with the checks of a file that was there.
    // A link put there meanwhile is refused as a link of unknown trust.
    if (error == EEXIST) {
      Place again = look_again(place);
      if (!again.outcome.ok()) return {-1, again.outcome};
      if (!again.exists || S_ISLNK(again.status.st_mode))
        return {-1, refused(Refusal::access_denied, Detail::planted_link)};
      Result<Handle> found = open_found(again, access);
      if (found.ok() && access != Access::read_write) place = std::move(again);
      return found;
    }
    return {-1, outcome_of_errno(error, Request::create)};
  }
  if (access == Access::append) {
    if (Outcome given = give_log_mode(made); !given.ok()) {
      system_calls.close(made);
      return {-1, given};
    }
  }
  letter_case_index_.add(place.directory_path, place.name);
  Status status = status_of(made);
  if (!status.outcome.ok()) {
    system_calls.close(made);
    return {-1, status.outcome};
  }
  if (access != Access::read_write) {
    place.exists = true;
    place.status = status.value;
  }
  return added(made, status.value, access);
}

// A journal made new shows the log's lines: it gets the log's permission
// bits, and nothing that the directory's default ACL would add. Where what
// that ACL added cannot be removed, the journal keeps the mode it was made
// with, whose closed group bits mask those entries, and the run stops.
Outcome PosixFileSystem::give_log_mode(Handle made) {
  if (system_calls.fremovexattr(made, "system.posix_acl_access") != 0 && errno != ENODATA &&
      errno != ENOTSUP)
    return last_error(Request::write);
  mode_t mode = log_ ? (log_->status.st_mode & 0666) : 0644;
  system_calls.fchmod(made, mode);
  return {};
}

Result<Handle> PosixFileSystem::added(Handle handle, const struct stat& status, Access access) {
  note_open(handle, OpenFile{static_cast<std::uint64_t>(status.st_dev), access, false});
  return {handle, {}};
}

Result<Handle> PosixFileSystem::open_device(Device device, Access access) {
  const char* node = device_node(device);
  if (!node) return {-1, refused(Refusal::invalid_function)};
  Handle handle =
      system_calls.open(node, access_flags(access) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0);
  if (handle < 0) {
    if (errno == ENOENT) return {-1, failed(MediumFailure::unit_not_recognised)};
    return {-1, last_error(Request::open)};
  }
  int flags = system_calls.fcntl(handle, F_GETFL, 0);
  if (flags < 0 || system_calls.fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    Outcome outcome = last_error(Request::other);
    system_calls.close(handle);
    return {-1, outcome};
  }
  note_open(handle, OpenFile{0, access, device == Device::keyboard});
  return {handle, {}};
}

Result<std::size_t> PosixFileSystem::read(Handle handle, char* into, std::size_t count) {
  ssize_t n = retried_on_interrupt([&] { return system_calls.read(handle, into, count); });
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
  ssize_t n =
      retried_on_interrupt([&] { return system_calls.write(handle, bytes.data(), bytes.size()); });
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
  if (file == open_files_.end() || file->second.access != Access::read_write) return;
  if (written_file_systems_.count(file->second.device)) return;
  // Kept from the re-dating itself, so that the flush opens no name again.
  Descriptor kept(system_calls.fcntl(handle, F_DUPFD_CLOEXEC, 0));
  if (kept.valid())
    written_file_systems_.emplace(file->second.device, std::move(kept));
  else
    flush_every_file_system_ = true;
}

Result<std::size_t> PosixFileSystem::read_at(Handle handle, std::uint64_t offset, char* into,
                                             std::size_t count) {
  ssize_t n = retried_on_interrupt(
      [&] { return system_calls.pread(handle, into, count, static_cast<off_t>(offset)); });
  if (n < 0) return {0, last_error(Request::read)};
  return {static_cast<std::size_t>(n), {}};
}

Result<std::size_t> PosixFileSystem::write_at(Handle handle, std::uint64_t offset,
                                              std::string_view bytes) {
  ssize_t n = retried_on_interrupt([&] {
    return system_calls.pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  });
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
      system_calls.fchmod(handle, kFreshFileMode);  // the failure is reported already
    spare_open_file_ = open_files_.extract(file);
  }
  return system_calls.close(handle) == 0 ? 0 : errno;
}

// In the room a file closed before left, where there is some, so that a
// file opened and closed line after line takes no memory.
void PosixFileSystem::note_open(Handle handle, const OpenFile& file) {
  if (spare_open_file_.empty()) {
    open_files_[handle] = file;
    return;
  }
  spare_open_file_.key() = handle;
  spare_open_file_.mapped() = file;
  auto noted = open_files_.insert(std::move(spare_open_file_));
  if (!noted.inserted) {
    noted.position->second = file;
    spare_open_file_ = std::move(noted.node);
  }
}

Outcome PosixFileSystem::flush(Handle handle) {
  if (system_calls.fsync(handle) != 0) return last_error(Request::write);
  return {};
}

Outcome PosixFileSystem::flush_written_files() {
  for (const auto& [device, kept] : written_file_systems_)
    if (system_calls.syncfs(kept.get()) != 0) return last_error(Request::write);
  written_file_systems_.clear();
  if (flush_every_file_system_) system_calls.sync();  // covers the file system of the one not kept
  flush_every_file_system_ = false;
  return {};
}

Outcome PosixFileSystem::flush_directory_of(std::string_view name) {
  Place& place = place_of(name);
  if (!place.outcome.ok()) return place.outcome;
  Descriptor directory(
      system_calls.openat(place.directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!directory.valid()) return last_error(Request::open);
  // Some file systems cannot flush a directory at all.
  if (system_calls.fsync(directory.get()) != 0 && errno != EINVAL)
    return last_error(Request::write);
  return {};
}

Result<FileId> PosixFileSystem::identity(Handle handle) {
  Status status = status_of(handle);
  if (!status.outcome.ok()) return {{}, status.outcome};
  return {FileId{static_cast<std::uint64_t>(status.value.st_dev), status.value.st_ino}, {}};
}

Result<FileId> PosixFileSystem::identity(std::string_view name) {
  Place& place = place_of(name);
  if (!place.outcome.ok()) return {{}, place.outcome};
  Status now = entry_now(place);
  if (!now.outcome.ok()) return {{}, now.outcome};
  return {FileId{static_cast<std::uint64_t>(now.value.st_dev), now.value.st_ino}, {}};
}

Result<std::uint64_t> PosixFileSystem::length(Handle handle) {
  Status status = status_of(handle);
  if (!status.outcome.ok()) return {0, status.outcome};
  return {static_cast<std::uint64_t>(status.value.st_size), {}};
}

Result<bool> PosixFileSystem::held_elsewhere(Handle handle) {
  // A write lease is granted only while no other open file description
  // refers to the file. Another program's open while it is held breaks it,
  // and the kernel tells the holder with a signal: SIGIO would end this
  // program, so it asks for SIGURG, which is ignored unless handled.
  if (system_calls.fcntl(handle, F_SETSIG, SIGURG) != 0) return {false, {}};
  if (system_calls.fcntl(handle, F_SETLEASE, F_WRLCK) != 0) {
    // No lease for this process or on this file system: it cannot be told.
    return {errno == EAGAIN || errno == EBUSY, {}};
  }
  // An open that came in meanwhile waits for the lease to be given up.
  int lease = system_calls.fcntl(handle, F_GETLEASE, 0);
  system_calls.fcntl(handle, F_SETLEASE, F_UNLCK);
  return {lease >= 0 && lease != F_WRLCK, {}};
}

Outcome PosixFileSystem::hold(Handle handle) {
  return hold_file(handle);
}

Outcome PosixFileSystem::copy_attributes(Handle from, Handle to) {
  if (auto copy = open_files_.find(to); copy != open_files_.end() && copy->second.fresh)
    copy->second.given_attributes = true;
  Status source = status_of(from);
  Status target = status_of(to);
  if (!source.outcome.ok()) return source.outcome;
  if (!target.outcome.ok()) return target.outcome;
  // The owner first: changing it may clear the set-user-ID bit. Only a
  // privileged process may change it, and a refusal is no failure.
  if ((source.value.st_uid != target.value.st_uid || source.value.st_gid != target.value.st_gid) &&
      system_calls.fchown(to, source.value.st_uid, source.value.st_gid) != 0 && errno != EPERM &&
      errno != EACCES)
    return last_error(Request::other);
  if (Outcome copied = copy_extended_attributes(from, to); !copied.ok()) return copied;
  if (system_calls.fchmod(to, source.value.st_mode & 07777) != 0) return last_error(Request::other);
  return {};
}

Outcome PosixFileSystem::check_removable(std::string_view name) {
  Place& place = place_of(name);
  if (!place.outcome.ok()) return place.outcome;
  Status now = entry_now(place);
  if (!now.outcome.ok()) return now.outcome;
  if (!S_ISREG(now.value.st_mode))
    return refused(Refusal::file_not_found, Detail::not_ordinary_file);
  if (!(now.value.st_mode & S_IWUSR)) return refused(Refusal::access_denied, Detail::read_only);
  return {};
}

Outcome PosixFileSystem::held_under(const Place& place, Handle held) {
  if (!place.outcome.ok()) return place.outcome;
  return names_held_file(place.directory.get(), place.name, held);
}

// Renames the copy onto the file the log's name led to when it was first
// followed: a link stays a link, and its file is replaced.
Outcome PosixFileSystem::rename_over(std::string_view to, const Place& from, unsigned flags) {
  Place& target = place_of(to);
  if (!target.outcome.ok()) return target.outcome;
  if (system_calls.renameat2(from.directory.get(), from.name.c_str(), target.directory.get(),
                             target.name.c_str(), flags) != 0) {
    // A file system that cannot swap two files says EINVAL.
    if (errno == EINVAL || errno == ENOSYS) return refused(Refusal::invalid_function);
    return last_error(Request::create);
  }
  return {};
}

Outcome PosixFileSystem::replace(std::string_view to, std::string_view from, Handle held) {
  Place& source = place_of(from);
  if (Outcome named = held_under(source, held); !named.ok()) return named;
  Outcome renamed = rename_over(to, source, 0);
  if (renamed.ok()) note_moved(held, false);
  return renamed;
}

Result<Swap> PosixFileSystem::exchange(std::string_view to, std::string_view from, Handle held) {
  Place& source = place_of(from);
  if (Outcome named = held_under(source, held); !named.ok()) return {Swap::swapped, named};
  Outcome swapped = rename_over(to, source, RENAME_EXCHANGE);
  if (swapped == refused(Refusal::invalid_function)) return {Swap::not_supported, {}};
  if (swapped.ok()) note_moved(held, true);
  return {Swap::swapped, swapped};
}

// The fresh file leaves its name when it is the file moved from there; when
// another held file is swapped out of its name, the fresh file, which lay in
// that file's place, is back (the old log put back after the swap).
void PosixFileSystem::note_moved(Handle held, bool swapped) {
  for (auto& [handle, file] : open_files_) {
    if (!file.fresh) continue;
    if (handle == held)
      file.under_own_name = false;
    else if (swapped)
      file.under_own_name = true;
  }
}

// The old log is removed while the run holds it: another run finds it held
// until it is gone.
Outcome PosixFileSystem::remove(std::string_view name, Handle held) {
  Place& place = place_of(name);
  if (Outcome named = held_under(place, held); !named.ok()) return named;
  if (system_calls.unlinkat(place.directory.get(), place.name.c_str(), 0) != 0)
    return last_error(Request::other);
  return {};
}

Outcome PosixFileSystem::list_directory(std::string_view directory,
                                        const std::function<void(std::string_view)>& each) {
  if (listing_through_ >= 0 && directory == listing_path_)
    return list_names_through(listing_through_, each);
  std::string path = directory.empty() ? "." : std::string(directory);
  Descriptor listed(system_calls.open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
  if (!listed.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return refused(Refusal::path_not_found);
    return last_error(Request::read);
  }
  return list_names_through(listed.get(), each);
}

}  // namespace quillmar
