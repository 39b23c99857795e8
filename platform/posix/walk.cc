#include "platform/posix/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "platform/posix/errors.h"
#include "platform/posix/path.h"
#include "platform/posix/system_calls.h"

namespace quillmar {

namespace {

// As many links as the kernel itself follows on one path.
constexpr int kMostLinks = 40;
// Room for the parts of a path a few directories deep, taken at once.
constexpr std::size_t kPartsAtOnce = 8;

std::string joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory == "/") return "/" + name;
  return directory + "/" + name;
}

// Puts the parts of a path before those still pending, which are kept with
// the next one last.
void add_components(std::vector<std::string>& pending, const std::string& path) {
  std::size_t end = path.size();
  while (end > 0) {
    std::size_t slash = path.rfind('/', end - 1);
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) pending.emplace_back(path, start, end - start);
    if (slash == std::string::npos) return;
    end = slash;
  }
}

// One entry of a directory, as a path-only handle and its status.
struct Entry {
  enum class Kind { found, missing, failed };
  Kind kind = Kind::missing;
  Descriptor handle;
  struct stat status {};
  std::string name;
  Outcome outcome;
};

Entry failed_entry(Outcome outcome) {
  Entry entry;
  entry.kind = Entry::Kind::failed;
  entry.outcome = outcome;
  return entry;
}

Entry open_entry(Handle directory, const std::string& name) {
  Entry entry;
  entry.name = name;
  entry.handle =
      Descriptor(system_calls.openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
  if (!entry.handle.valid()) {
    if (errno == ENOENT) return entry;
    return failed_entry(outcome_of_errno(errno, Request::open));
  }
  if (system_calls.fstat(entry.handle.get(), &entry.status) != 0)
    return failed_entry(outcome_of_errno(errno, Request::other));
  entry.kind = Entry::Kind::found;
  return entry;
}

// A held directory on the way is looked at again, not opened: lent when its
// name still gives it, the fresh entry when it gives something else now.
Entry look_at_held(Handle directory, const std::string& name, const HeldDirectories::Held& held) {
  Entry entry;
  entry.name = name;
  if (system_calls.fstatat(directory, name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return entry;
    return failed_entry(outcome_of_errno(errno, Request::open));
  }
  if (!is_held_directory(held, entry.status)) return open_entry(directory, name);
  entry.kind = Entry::Kind::found;
  entry.handle = Descriptor::lent(held.handle.get());
  return entry;
}

class Walker {
 public:
  Walker(HeldDirectories& held, LetterCaseIndex& index, const DirectoryLister& lister, Last last)
      : held_(held), index_(index), lister_(lister), last_(last) {
    pending_.reserve(kPartsAtOnce);
  }

  Place run(const std::string& path) {
    names_directory_ = path.size() > 1 && path.ends_with('/');
    directory_ = held_.start(path.starts_with('/'));
    directory_path_ = path.starts_with('/') ? "/" : "";
    if (!directory_.valid()) return failed(outcome_of_errno(errno, Request::open));
    add_components(pending_, path);
    if (pending_.empty()) add_components(pending_, ".");
    return follow_pending();
  }

  // The path from the root of a drive: the directory that the drive's entry
  // in the current directory leads to. ".." never climbs above it.
  Place run_on_drive(const std::string& drive, const std::string& path) {
    directory_ = held_.start(false);
    if (!directory_.valid()) return failed(outcome_of_errno(errno, Request::open));
    pending_.push_back(drive);
    Last last = std::exchange(last_, Last::followed);  // the drive's own link is always followed
    Place root = follow_pending();
    last_ = last;
    links_ = std::move(root.links);
    if (!root.outcome.ok()) return failed(root.outcome);
    if (!root.exists) return failed(refused(Refusal::invalid_drive, Detail::no_drive));
    if (!S_ISDIR(root.status.st_mode))
      return failed(refused(Refusal::path_not_found, Detail::drive_not_directory));
    drive_root_ = root.status;
    directory_path_ = root.path();
    directory_ = std::move(root.entry);
    names_directory_ = path.size() > 1 && path.ends_with('/');
    add_components(pending_, path);
    return follow_pending();
  }

 private:
  Place follow_pending() {
    while (!pending_.empty()) {
      std::string part = std::move(pending_.back());
      pending_.pop_back();
      if (std::optional<Place> done = step(part)) return std::move(*done);
    }
    return failed(refused(Refusal::path_not_found));  // not reached: the last part ends the walk
  }

  bool at_drive_root() const {
    struct stat here;
    return drive_root_ && system_calls.fstat(directory_.get(), &here) == 0 &&
           here.st_dev == drive_root_->st_dev && here.st_ino == drive_root_->st_ino;
  }

  // Gives the place once the last component is reached, or a failure.
  std::optional<Place> step(const std::string& part) {
    bool last = pending_.empty();
    Entry entry = look_up(part);
    if (entry.kind == Entry::Kind::failed) return failed(entry.outcome);
    if (entry.kind == Entry::Kind::missing) {
      if (!last) return failed(refused(Refusal::path_not_found));
      return reached(std::move(entry), false);
    }
    if (S_ISLNK(entry.status.st_mode) && !(last && last_ == Last::as_it_is)) {
      if (Outcome followed = follow(entry); !followed.ok()) return failed(followed);
      return std::nullopt;
    }
    if (last) {
      if (names_directory_ && !S_ISDIR(entry.status.st_mode))
        return failed(refused(Refusal::path_not_found));
      return reached(std::move(entry), true);
    }
    if (!S_ISDIR(entry.status.st_mode)) return failed(refused(Refusal::path_not_found));
    directory_path_ = joined(directory_path_, entry.name);
    directory_ = held_.take(directory_.get(), entry.name, std::move(entry.handle), entry.status);
    return std::nullopt;
  }

  // The name as written where the directory holds it, else as the index
  // finds it in another letter case. A name that the index gives and that
  // is gone, or one it lacks, has the directory listed afresh, so that a
  // missing file is made only after a listing.
  Entry look_up(const std::string& part) {
    if (part == ".." && at_drive_root()) return open_entry(directory_.get(), ".");
    if (part == "." || part == "..") return open_entry(directory_.get(), part);
    if (index_.holds(directory_path_)) {
      Entry indexed = look_up_in_index(part);
      if (indexed.kind != Entry::Kind::missing) return indexed;
      index_.forget(directory_path_);
    }
    Entry as_written = enter(directory_.get(), part);
    if (as_written.kind != Entry::Kind::missing) return as_written;
    Entry listed = look_up_in_index(part);
    if (listed.kind == Entry::Kind::missing) listed.name = part;
    return listed;
  }

  Entry look_up_in_index(const std::string& part) {
    Handle directory = directory_.get();
    // Only `this` is kept, so that the lister takes no memory of its own.
    FoundName found = index_.look_up(directory_path_, part, [this](const auto& each) {
      return lister_(directory_.get(), directory_path_, each);
    });
    if (!found.outcome.ok()) return failed_entry(found.outcome);
    if (!found.name) {
      Entry missing;
      missing.name = part;
      return missing;
    }
    return enter(directory, *found.name);
  }

  // The entry `name` of `directory`, a held directory on the way looked at again.
  Entry enter(Handle directory, const std::string& name) {
    if (!pending_.empty()) {
      if (const HeldDirectories::Held* held = held_.find(directory, name))
        return look_at_held(directory, name, *held);
    }
    return open_entry(directory, name);
  }

  Outcome follow(const Entry& link) {
    if (++links_followed_ > kMostLinks) return refused(Refusal::path_not_found);
    struct stat directory;
    if (system_calls.fstat(directory_.get(), &directory) != 0)
      return outcome_of_errno(errno, Request::other);
    Result<Writers> writers = writers_of(directory_.get(), directory);
    if (!writers.ok()) return writers.outcome;
    links_.push_back({link.status.st_uid, writers.value});
    char target[PATH_MAX];
    ssize_t length = system_calls.readlinkat(link.handle.get(), "", target, sizeof target);
    if (length < 0) return outcome_of_errno(errno, Request::open);
    if (length == 0) return refused(Refusal::file_not_found);
    std::string path(target, static_cast<std::size_t>(length));
    if (path.starts_with('/')) {
      directory_ = held_.start(true);
      directory_path_ = "/";
      if (!directory_.valid()) return outcome_of_errno(errno, Request::open);
    }
    add_components(pending_, path);
    if (pending_.empty()) add_components(pending_, ".");
    return {};
  }

  Place reached(Entry entry, bool exists) {
    Place place;
    place.directory = std::move(directory_);
    place.directory_path = directory_path_;
    place.name = entry.name;
    place.entry = std::move(entry.handle);
    place.status = entry.status;
    place.exists = exists;
    place.links = std::move(links_);
    return place;
  }

  Place failed(Outcome outcome) {
    Place place;
    place.outcome = outcome;
    place.links = std::move(links_);
    return place;
  }

  HeldDirectories& held_;
  LetterCaseIndex& index_;
  const DirectoryLister& lister_;
  Last last_;
  Descriptor directory_;
  std::string directory_path_;
  std::vector<std::string> pending_;  // the next part last
  std::vector<LinkOnTheWay> links_;
  int links_followed_ = 0;
  bool names_directory_ = false;
  std::optional<struct stat> drive_root_;
};

}  // namespace

std::string Place::path() const {
  return joined(directory_path, name);
}

Place walk(std::string_view name, HeldDirectories& held, LetterCaseIndex& index,
           const DirectoryLister& lister, Last last) {
  DiskPath disk = disk_path(name);
  if (!disk.outcome.ok()) {
    Place place;
    place.outcome = disk.outcome;
    return place;
  }
  Walker walker(held, index, lister, last);
  if (!disk.drive.empty()) return walker.run_on_drive(disk.drive, disk.path);
  return walker.run(disk.path);
}

Place look_again(const Place& place) {
  Place again;
  again.directory = Descriptor(system_calls.fcntl(place.directory.get(), F_DUPFD_CLOEXEC, 0));
  if (!again.directory.valid()) {
    again.outcome = outcome_of_errno(errno, Request::other);
    return again;
  }
  again.directory_path = place.directory_path;
  again.name = place.name;
  Entry entry = open_entry(again.directory.get(), again.name);
  if (entry.kind == Entry::Kind::failed) again.outcome = entry.outcome;
  again.exists = entry.kind == Entry::Kind::found;
  again.entry = std::move(entry.handle);
  again.status = entry.status;
  return again;
}

Outcome judge_links(const Place& place, uid_t acting) {
  for (const LinkOnTheWay& link : place.links) {
    bool owner = link.owner == 0 || link.owner == acting;
    if (!owner || others_may_write(link.directory, acting))
      return refused(Refusal::access_denied, Detail::planted_link);
  }
  return {};
}

Outcome list_names_through(Handle directory, const std::function<void(std::string_view)>& each) {
  int listed = system_calls.openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (listed < 0) return outcome_of_errno(errno, Request::read);
  std::unique_ptr<DIR, int (*)(DIR*)> entries(system_calls.fdopendir(listed),
                                              system_calls.closedir);
  if (!entries) {
    system_calls.close(listed);
    return outcome_of_errno(errno, Request::read);
  }
  for (;;) {
    errno = 0;  // readdir gives no entry both at the end and on a failure
    dirent* entry = system_calls.readdir(entries.get());
    if (!entry) break;
    each(entry->d_name);
  }
  if (errno != 0) return outcome_of_errno(errno, Request::read);
  return {};
}

}  // namespace quillmar
