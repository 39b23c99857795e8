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

// `name` put after `directory` as the next part of its path, in its room.
void append_part(std::string& directory, const std::string& name) {
  if (!directory.empty() && directory != "/") directory += '/';
  directory += name;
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
  Walker(Walks& walks, LetterCaseIndex& index, const DirectoryLister& lister, Last last,
         Place& place)
      : held_(walks.held),
        pending_(walks.pending),
        index_(index),
        lister_(lister),
        last_(last),
        place_(place) {
    place_.clear();
    pending_.clear();
    pending_.reserve(kPartsAtOnce);
  }

  void run(const std::string& path) {
    names_directory_ = path.size() > 1 && path.ends_with('/');
    place_.directory = held_.start(path.starts_with('/'));
    if (path.starts_with('/')) place_.directory_path = "/";
    if (!place_.directory.valid()) return fail(outcome_of_errno(errno, Request::open));
    add_components(pending_, path);
    if (pending_.empty()) add_components(pending_, ".");
    follow_pending();
  }

  // The path from the root of a drive: the directory that the drive's entry
  // in the current directory leads to. ".." never climbs above it.
  void run_on_drive(const std::string& drive, const std::string& path) {
    place_.directory = held_.start(false);
    if (!place_.directory.valid()) return fail(outcome_of_errno(errno, Request::open));
    pending_.push_back(drive);
    Last last = std::exchange(last_, Last::followed);  // the drive's own link is always followed
    follow_pending();
    last_ = last;
    if (!place_.outcome.ok()) return;
    if (!place_.exists) return fail(refused(Refusal::invalid_drive, Detail::no_drive));
    if (!S_ISDIR(place_.status.st_mode))
      return fail(refused(Refusal::path_not_found, Detail::drive_not_directory));
    drive_root_ = place_.status;
    append_part(place_.directory_path, place_.name);
    place_.directory = std::move(place_.entry);
    place_.name.clear();
    place_.status = {};
    place_.exists = false;
    names_directory_ = path.size() > 1 && path.ends_with('/');
    add_components(pending_, path);
    follow_pending();
  }

  // The place says only the failure and the links met on the way to it.
  void fail(Outcome outcome) {
    std::vector<LinkOnTheWay> links = std::move(place_.links);
    place_.clear();
    place_.links = std::move(links);
    place_.outcome = outcome;
  }

 private:
  void follow_pending() {
    while (!pending_.empty()) {
      std::string part = std::move(pending_.back());
      pending_.pop_back();
      if (step(part)) return;
    }
    fail(refused(Refusal::path_not_found));  // not reached: the last part ends the walk
  }

  bool at_drive_root() const {
    struct stat here;
    return drive_root_ && system_calls.fstat(place_.directory.get(), &here) == 0 &&
           here.st_dev == drive_root_->st_dev && here.st_ino == drive_root_->st_ino;
  }

  // True once the last component is reached, or on a failure.
  bool step(const std::string& part) {
    bool last = pending_.empty();
    Entry entry = look_up(part);
    if (entry.kind == Entry::Kind::failed) return ended_by(entry.outcome);
    if (entry.kind == Entry::Kind::missing) {
      if (!last) return ended_by(refused(Refusal::path_not_found));
      return reached(std::move(entry), false);
    }
    if (S_ISLNK(entry.status.st_mode) && !(last && last_ == Last::as_it_is)) {
      if (Outcome followed = follow(entry); !followed.ok()) return ended_by(followed);
      return false;
    }
    if (last) {
      if (names_directory_ && !S_ISDIR(entry.status.st_mode))
        return ended_by(refused(Refusal::path_not_found));
      return reached(std::move(entry), true);
    }
    if (!S_ISDIR(entry.status.st_mode)) return ended_by(refused(Refusal::path_not_found));
    append_part(place_.directory_path, entry.name);
    place_.directory =
        held_.take(place_.directory.get(), entry.name, std::move(entry.handle), entry.status);
    return false;
  }

  bool ended_by(Outcome outcome) {
    fail(outcome);
    return true;
  }

  // The name as written where the directory holds it, else as the index
  // finds it in another letter case. A name that the index gives and that
  // is gone, or one it lacks, has the directory listed afresh, so that a
  // missing file is made only after a listing.
  Entry look_up(const std::string& part) {
    if (part == ".." && at_drive_root()) return open_entry(place_.directory.get(), ".");
    if (part == "." || part == "..") return open_entry(place_.directory.get(), part);
    if (index_.holds(place_.directory_path)) {
      Entry indexed = look_up_in_index(part);
      if (indexed.kind != Entry::Kind::missing) return indexed;
      index_.forget(place_.directory_path);
    }
    Entry as_written = enter(place_.directory.get(), part);
    if (as_written.kind != Entry::Kind::missing) return as_written;
    Entry listed = look_up_in_index(part);
    if (listed.kind == Entry::Kind::missing) listed.name = part;
    return listed;
  }

  Entry look_up_in_index(const std::string& part) {
    Handle directory = place_.directory.get();
    // Only `this` is kept, so that the lister takes no memory of its own.
    FoundName found = index_.look_up(place_.directory_path, part, [this](const auto& each) {
      return lister_(place_.directory.get(), place_.directory_path, each);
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
    if (system_calls.fstat(place_.directory.get(), &directory) != 0)
      return outcome_of_errno(errno, Request::other);
    Result<Writers> writers = writers_of(place_.directory.get(), directory);
    if (!writers.ok()) return writers.outcome;
    place_.links.push_back({link.status.st_uid, writers.value});
    char target[PATH_MAX];
    ssize_t length = system_calls.readlinkat(link.handle.get(), "", target, sizeof target);
    if (length < 0) return outcome_of_errno(errno, Request::open);
    if (length == 0) return refused(Refusal::file_not_found);
    std::string path(target, static_cast<std::size_t>(length));
    if (path.starts_with('/')) {
      place_.directory = held_.start(true);
      place_.directory_path = "/";
      if (!place_.directory.valid()) return outcome_of_errno(errno, Request::open);
    }
    add_components(pending_, path);
    if (pending_.empty()) add_components(pending_, ".");
    return {};
  }

  bool reached(Entry entry, bool exists) {
    place_.name = entry.name;
    place_.entry = std::move(entry.handle);
    place_.status = entry.status;
    place_.exists = exists;
    return true;
  }

  HeldDirectories& held_;
  std::vector<std::string>& pending_;  // the next part last
  LetterCaseIndex& index_;
  const DirectoryLister& lister_;
  Last last_;
  Place& place_;  // the directory reached so far, then the entry
  int links_followed_ = 0;
  bool names_directory_ = false;
  std::optional<struct stat> drive_root_;
};

}  // namespace

std::string Place::path() const {
  std::string path = directory_path;
  append_part(path, name);
  return path;
}

void Place::clear() {
  entry.reset();
  directory.reset();
  directory_path.clear();
  name.clear();
  status = {};
  exists = false;
  links.clear();
  outcome = {};
}

void walk(std::string_view name, Walks& walks, LetterCaseIndex& index,
          const DirectoryLister& lister, Place& place, Last last) {
  Walker walker(walks, index, lister, last, place);
  disk_path(name, walks.path);
  if (!walks.path.outcome.ok()) return walker.fail(walks.path.outcome);
  if (!walks.path.drive.empty()) return walker.run_on_drive(walks.path.drive, walks.path.path);
  walker.run(walks.path.path);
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
