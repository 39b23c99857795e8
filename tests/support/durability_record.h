#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/memory_file.h"

namespace quillmar {

// What a power loss would leave of the memory file system's files: a file
// holds what it held at its last flush, followed by an in-order part of the
// changes made to it since (its writes, with the date each gave it, and its
// permission bits); a directory holds the entries it held at its last
// flush, changed by an in-order part of its changes since (a create, a
// remove, a rename or a swap each one change of each directory it
// touches). A surviving entry names the file it named then, with what that
// file kept. Nothing is remembered until start.
class DurabilityRecord {
 public:
  // Path -> the file it names; in a change of entries, none removes the entry.
  using Entries = std::map<std::string, std::shared_ptr<MemoryFile>>;
  // Gives, for a file or a directory with `count` changes since its last
  // flush, how many of them (the first ones) a power loss leaves.
  using Survival = std::function<std::size_t(std::size_t count)>;
  // The file system a directory lies on.
  using FileSystemOf = std::function<std::uint64_t(const std::string& directory)>;

  // From here on changes are remembered; the files as they stand count as
  // on stable storage.
  void start(const Entries& files, const FileSystemOf& file_system_of);
  bool remembers() const { return remembers_; }

  // A file is created as it stands: that much survives once its entry does.
  void made(const std::shared_ptr<MemoryFile>& file);
  // The paths now name the files given, as one change of each directory.
  void entries_changed(const Entries& change, const FileSystemOf& file_system_of);
  // A file's data or attributes changed.
  void file_changed(const MemoryFile& file);

  void file_flushed(const MemoryFile& file);
  void directory_flushed(const std::string& directory);
  // Every file and directory that lies on one of these file systems.
  void file_systems_flushed(const std::set<std::uint64_t>& numbers,
                            const FileSystemOf& file_system_of);

  // What a power loss now would leave: the entries that survive, each
  // naming the file as it was then, and what each file (by node) kept.
  struct Left {
    Entries entries;
    std::map<std::uint64_t, MemoryFile> kept;
  };
  Left left(const Survival& survival) const;

 private:
  // Of a file: the file at its last flush, and after each change since.
  struct FileHistory {
    std::shared_ptr<MemoryFile> file;
    MemoryFile durable;
    std::vector<MemoryFile> changes;
    std::uint64_t file_system = 1;  // where its last entry lay
  };
  // Of a directory: its entries at its last flush, and each change since.
  struct DirectoryHistory {
    Entries durable;
    std::vector<Entries> changes;
  };

  static void make_durable(FileHistory& history);
  static void make_durable(DirectoryHistory& history);

  bool remembers_ = false;
  std::map<std::uint64_t, FileHistory> file_histories_;  // by node
  std::map<std::string, DirectoryHistory> directory_histories_;
};

}  // namespace quillmar
