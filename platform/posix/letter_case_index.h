#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

namespace quillmar {

// The most memory the index keeps names in. Past it, the directories used
// least recently are dropped (and listed again when next looked into); a
// directory whose names alone take more is searched as it is listed and not
// kept at all.
inline constexpr std::size_t kLetterCaseIndexBound = 4 * 1024 * 1024;

// What a directory holds under a name: the name as written when it holds
// that, else the first in byte order of the names that equal it when upper
// and lower case are taken as the same; none when it holds neither.
struct FoundName {
  std::optional<std::string> name;
  Outcome outcome;  // the directory could not be listed
};

// The names of one directory, in little memory: one arena of names, each
// ended by a NUL byte, and their offsets, sorted by the names in capitals
// and then in byte order, so that the first of the names that differ only in
// letter case is the first in byte order.
class DirectoryNames {
 public:
  void take(std::string_view name);
  // Sorts what was taken; looking up needs it.
  void sort();
  std::optional<std::string_view> look_up(std::string_view name) const;
  // A name taken after the sort, such as a file the run made.
  void insert(std::string_view name);
  // The bytes the names take: each with its NUL byte and its offset.
  std::size_t memory() const { return arena_.size() + offsets_.size() * sizeof(std::uint32_t); }

 private:
  std::string_view at(std::uint32_t offset) const;
  std::vector<std::uint32_t>::const_iterator first_matching(std::string_view name) const;

  std::string arena_;
  std::vector<std::uint32_t> offsets_;
};

// The names of the directories that the letter-case search has looked into
// during the run, each listed once through the file system, the ones most
// recently used kept within the memory bound.
class LetterCaseIndex {
 public:
  // Hands `each` every name of a directory.
  using Lister = std::function<Outcome(const std::function<void(std::string_view)>& each)>;

  explicit LetterCaseIndex(FileSystem& fs, std::size_t bound = kLetterCaseIndexBound);

  // Answered by the index when it holds the directory; otherwise the
  // directory is listed, and kept when its names fit.
  FoundName look_up(const std::string& directory, std::string_view name);
  // The same, the directory listed through `lister` (a handle the caller holds).
  FoundName look_up(const std::string& directory, std::string_view name, const Lister& lister);
  bool holds(const std::string& directory) const;
  // The next look into the directory lists it afresh.
  void forget(const std::string& directory);
  void forget_everything();
  // A file that this run made in the directory.
  void add(const std::string& directory, std::string_view name);
  // The bytes the kept names take, the directories' own names among them.
  std::size_t memory() const { return used_; }

 private:
  struct Directory {
    std::string path;
    DirectoryNames names;
    std::size_t memory() const { return path.size() + names.memory(); }
  };
  // The last answer of the kept names, until they change: a log names the
  // same directory line after line, and that name is then given again
  // without a search in any letter case.
  struct Answer {
    bool valid = false;
    std::string directory;
    std::string name;
    std::optional<std::string> found;
  };
  using Place = std::list<Directory>::iterator;

  FoundName list(const std::string& directory, std::string_view name, const Lister& lister);
  void keep(const std::string& directory, DirectoryNames names);
  void drop(Place place);
  FoundName answer(Place place, std::string_view name);
  // Drops the directories used least recently, but not `spared`, until
  // the kept names fit the bound.
  void fit(Place spared);

  FileSystem& fs_;
  std::size_t bound_;
  std::size_t used_ = 0;
  std::list<Directory> directories_;  // the one used most recently first
  std::unordered_map<std::string_view, Place> places_;
  Answer last_;
};

}  // namespace quillmar
