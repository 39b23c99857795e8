#include "platform/posix_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "platform/letter_case.h"
#include "platform/posix_errors.h"

namespace quillmar {

namespace {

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

// The first entry of directory, in byte order, that equals name without
// regard to letter case. A directory that cannot be read is a failure, not
// a directory without such an entry.
struct OtherCase {
  std::optional<std::string> name;
  Outcome outcome;
};

OtherCase find_in_other_case(const std::string& directory, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()),
                                          closedir);
  if (!dir) return {std::nullopt, outcome_of_errno(errno, Request::read)};
  OtherCase found;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir.get());
    if (!entry) break;
    std::string candidate = entry->d_name;
    if (equal_ignoring_case(candidate, name) && (!found.name || candidate < *found.name))
      found.name = candidate;
  }
  if (errno != 0) return {std::nullopt, outcome_of_errno(errno, Request::read)};
  return found;
}

}  // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (capital(a[i]) != capital(b[i])) return false;
  return true;
}

std::string parent_directory(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

DiskPath disk_path(std::string_view name) {
  DiskPath disk;
  if (name.find('\0') != std::string_view::npos) {
    disk.outcome = refused(Refusal::name_not_acceptable);
    return disk;
  }
  bool letter = (name.size() >= 2) &&
                ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (letter && name[1] == ':') {
    disk.outcome = refused(Refusal::invalid_drive);
    return disk;
  }
  disk.path.assign(name);
  for (char& c : disk.path)
    if (c == '\\') c = '/';
  std::size_t last_start = disk.path.rfind('/') + 1;  // 0 when there is no separator
  std::size_t end = disk.path.size();
  while (end > last_start && disk.path[end - 1] == ' ') --end;
  disk.path.resize(end);
  if (disk.path.empty()) disk.outcome = refused(Refusal::name_not_acceptable);
  return disk;
}

MatchedPath match_letter_case(const std::string& path) {
  MatchedPath match;
  std::vector<std::string> parts = components(path);
  bool names_directory = path.size() > 1 && path.ends_with('/');
  std::string current = path.starts_with('/') ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string candidate = joined(current, part);
    struct stat status;
    int found = last ? lstat(candidate.c_str(), &status) : stat(candidate.c_str(), &status);
    int error = found != 0 ? errno : 0;  // kept: the search below sets errno too
    if (error == ENOENT && part != "." && part != "..") {
      OtherCase other = find_in_other_case(current, part);
      if (!other.outcome.ok()) {
        match.outcome = other.outcome;
        return match;
      }
      if (other.name) {
        candidate = joined(current, *other.name);
        found = last ? lstat(candidate.c_str(), &status) : stat(candidate.c_str(), &status);
        error = found != 0 ? errno : 0;
      }
    }
    if (last) {
      // A separator at the end names a directory: the kernel then says
      // whether the entry is one.
      if (names_directory) {
        candidate += '/';
        found = lstat(candidate.c_str(), &status);
        error = found != 0 ? errno : 0;
      }
      match.path = candidate;
      match.exists = found == 0;
      if (found != 0 && error != ENOENT) match.outcome = outcome_of_errno(error, Request::open);
      return match;
    }
    if (found != 0 || !S_ISDIR(status.st_mode)) {
      bool missing = found != 0 ? (error == ENOENT || error == ENOTDIR) : true;
      match.outcome =
          missing ? refused(Refusal::path_not_found) : outcome_of_errno(error, Request::open);
      return match;
    }
    current = candidate;
  }
  match.path = current.empty() ? "." : current;
  match.exists = true;
  return match;
}

}  // namespace quillmar
