/*
 * Turns a given name into a disk path, and finds the entry a path names when its letter case may
 * differ. match_letter_case splits at "/" only, so any "\" must have been converted by disk_path
 * beforehand. It walks the path one component at a time from the deepest directory the index
 * holds, and the path that look_for finds becomes the directory for the next component. Failures
 * travel back as an Outcome, and the first one ends the walk.
 */
#include "platform/posix_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/posix_errors.h"

namespace quillmar {

namespace {

// Empty parts are dropped: "/a//b/" gives "a" and "b", and "/" gives nothing. The slashes at
// either end are lost, so match_letter_case tests the path itself for them.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory == "/") return "/" + name;
  return directory + "/" + name;
}

// Where the index, or the kernel, puts one component of a path in its directory.
struct Look {
  enum class Kind { found, missing, not_looked_at, failed };
  Kind kind = Kind::found;
  std::string path;  // the directory joined with the name found, or as written
  // Set when a missing name as written made look_for ask the index about a directory it did not
  // hold yet.
  bool listed = false;
  Outcome outcome;
};

Look look_of(Look::Kind kind, std::string path, bool listed = false) {
  return {kind, std::move(path), listed, {}};
}

Look failed_look(Outcome outcome) {
  return {Look::Kind::failed, "", false, outcome};
}

// The name as written, as the kernel finds it. A component on the way must
// be a directory.
Look look_as_written(const std::string& path, bool last) {
  struct stat status;
  // lstat finds a last component that is a link even when its target is gone; on the way stat
  // follows links, so a link to a directory can be passed through.
  int found = last ? lstat(path.c_str(), &status) : stat(path.c_str(), &status);
  if (found == 0) {
    if (!last && !S_ISDIR(status.st_mode)) return failed_look(refused(Refusal::path_not_found));
    return look_of(Look::Kind::found, path);
  }
  if (errno == ENOENT) return look_of(Look::Kind::missing, path);
  if (!last && errno == ENOTDIR) return failed_look(refused(Refusal::path_not_found));
  return failed_look(outcome_of_errno(errno, Request::open));
}

Look look_in_index(LetterCaseIndex& index, const std::string& directory, const std::string& part,
                   bool listed) {
  FoundName found = index.look_up(directory, part);
  if (!found.outcome.ok()) return failed_look(found.outcome);
  if (!found.name) return look_of(Look::Kind::missing, joined(directory, part), listed);
  return look_of(Look::Kind::found, joined(directory, *found.name), listed);
}

Look look_for(LetterCaseIndex& index, const std::string& directory, const std::string& part,
              bool last, Search search) {
  std::string as_written = joined(directory, part);
  // "." and ".." are the kernel's to follow.
  if (part == "." || part == "..") {
    if (!last) return look_of(Look::Kind::found, as_written);
    return look_as_written(as_written, last);
  }
  // A held directory is answered from the index alone. Otherwise, unless the search is limited to
  // the index, the exact spelling is tried first: with "Log" and "log" side by side the name as
  // written wins, and the index is asked only when it is missing.
  if (index.holds(directory)) return look_in_index(index, directory, part, false);
  if (search == Search::through_index) return look_of(Look::Kind::not_looked_at, as_written);
  Look look = look_as_written(as_written, last);
  if (look.kind != Look::Kind::missing) return look;
  return look_in_index(index, directory, part, true);
}

// The longest directory of the path, as written, that the index holds, and
// how many components it takes up.
struct Start {
  std::string directory;
  std::size_t taken = 0;
};

// For "a/b/c" the candidates are "", "a" and "a/b", tried longest first; if "a/b" is held, taken
// is 2 and the walk begins at "c". The last component is never a candidate.
Start indexed_start(const LetterCaseIndex& index, const std::string& root,
                    const std::vector<std::string>& parts) {
  std::vector<std::string> directories{root};
  // Written as i + 1 < size because size - 1 would wrap around for a path without components.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    directories.push_back(joined(directories.back(), parts[i]));
  for (std::size_t taken = directories.size(); taken-- > 0;)
    if (index.holds(directories[taken])) return {directories[taken], taken};
  return {root, 0};
}

std::string written_from(std::string path, const std::vector<std::string>& parts,
                         std::size_t first) {
  for (std::size_t i = first; i < parts.size(); ++i) path = joined(path, parts[i]);
  return path;
}

// A separator at the end names a directory: the kernel then says whether
// the entry is one.
void look_at_directory(MatchedPath& match) {
  // With the slash, lstat follows a link and fails with ENOTDIR on a plain file, which becomes the
  // outcome; ENOENT only leaves exists false.
  match.path += '/';
  struct stat status;
  match.exists = lstat(match.path.c_str(), &status) == 0;
  if (!match.exists && errno != ENOENT) match.outcome = outcome_of_errno(errno, Request::open);
}

}  // namespace

std::string parent_directory(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

DiskPath disk_path(std::string_view name) {
  DiskPath disk;
  // The system calls stop at the first NUL, so the rest of the name would be lost unnoticed.
  if (name.find('\0') != std::string_view::npos) {
    disk.outcome = refused(Refusal::name_not_acceptable, Detail::nul_in_name);
    return disk;
  }
  bool letter = (name.size() >= 2) &&
                ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (letter && name[1] == ':') {
    disk.outcome = refused(Refusal::invalid_drive, Detail::drive_letter);
    return disk;
  }
  disk.path.assign(name);
  for (char& c : disk.path)
    if (c == '\\') c = '/';
  // "a /b  " becomes "a /b" and "a/  " becomes "a/"; a name of blanks alone ends up empty and is
  // refused.
  std::size_t last_start = disk.path.rfind('/') + 1;  // 0 when there is no separator
  std::size_t end = disk.path.size();
  while (end > last_start && disk.path[end - 1] == ' ') --end;
  disk.path.resize(end);
  if (disk.path.empty()) disk.outcome = refused(Refusal::name_not_acceptable, Detail::empty_name);
  return disk;
}

MatchedPath match_letter_case(LetterCaseIndex& index, const std::string& path, Search search) {
  MatchedPath match;
  std::vector<std::string> parts = components(path);
  bool names_directory = path.size() > 1 && path.ends_with('/');
  Start start = indexed_start(index, path.starts_with('/') ? "/" : "", parts);
  std::string current = start.directory;
  for (std::size_t i = start.taken; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    Look look = look_for(index, current, parts[i], last, search);
    match.directory = current;
    match.listed = look.listed;
    if (look.kind == Look::Kind::failed) {
      match.outcome = look.outcome;
      return match;
    }
    if (look.kind == Look::Kind::not_looked_at) {
      match.known = false;
      match.path = written_from(current, parts, i) + (names_directory ? "/" : "");
      return match;
    }
    if (!last && look.kind == Look::Kind::missing) {
      match.outcome = refused(Refusal::path_not_found);
      return match;
    }
    if (!last) {
      current = look.path;
      continue;
    }
    match.path = look.path;
    match.exists = look.kind == Look::Kind::found;
    if (names_directory) look_at_directory(match);
    return match;
  }
  // Reached only when the path has no components, since the last one returns above: "" gives "."
  // and "/" stays "/".
  match.path = current.empty() ? "." : current;
  match.exists = true;
  return match;
}

Outcome list_names(const std::string& path, const std::function<void(std::string_view)>& each) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(path.empty() ? "." : path.c_str()),
                                                closedir);
  if (!directory) {
    if (errno == ENOENT || errno == ENOTDIR) return refused(Refusal::path_not_found);
    return outcome_of_errno(errno, Request::read);
  }
  for (;;) {
    // Cleared before every entry, because each may have changed errno while handling the last one.
    errno = 0;  // readdir gives no entry both at the end and on a failure
    dirent* entry = readdir(directory.get());
    if (!entry) break;
    each(entry->d_name);
  }
  // A directory read that failed is no end of the directory.
  if (errno != 0) return outcome_of_errno(errno, Request::read);
  return {};
}

}  // namespace quillmar
