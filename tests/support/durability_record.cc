/*
 * Keeps for files and directories a durable state and the changes made since, so that a test can
 * ask what a power loss would leave. Changes are appended in order, a flush folds them into the
 * durable state, and left applies a first part of them without altering the record. Before start,
 * reported changes and flushes are ignored; after it, a file must come in through start or made
 * before its other calls, or at() throws.
 */
#include "tests/support/durability_record.h"

#include <algorithm>

namespace quillmar {

namespace {

// What a power loss leaves of a file or a directory: the first `count` changes survive.
std::size_t surviving(const DurabilityRecord::Survival& survival, std::size_t count) {
  // An answer above count is cut to count, so a large number means that all changes survive.
  return count == 0 ? 0 : std::min(survival(count), count);
}

}  // namespace

void DurabilityRecord::start(const Entries& files, const FileSystemOf& file_system_of) {
  remembers_ = true;
  file_histories_.clear();
  directory_histories_.clear();
  for (const auto& [path, file] : files) {
    std::string directory = directory_of(path);
    file_histories_[file->node] = FileHistory{file, *file, {}, file_system_of(directory)};
    directory_histories_[directory].durable[path] = file;
  }
}

void DurabilityRecord::made(const std::shared_ptr<MemoryFile>& file) {
  if (remembers_) file_histories_[file->node] = FileHistory{file, *file, {}};
}

void DurabilityRecord::entries_changed(const Entries& change, const FileSystemOf& file_system_of) {
  if (!remembers_) return;
  // Moving a/x to b/y becomes two changes, one in each directory, and a power loss may keep either
  // without the other. Within one directory a rename stays a single change.
  std::map<std::string, Entries> by_directory;
  for (const auto& [path, file] : change) {
    std::string directory = directory_of(path);
    if (file) file_histories_.at(file->node).file_system = file_system_of(directory);
    by_directory[directory][path] = file;
  }
  for (auto& [directory, entries] : by_directory)
    directory_histories_[directory].changes.push_back(std::move(entries));
}

void DurabilityRecord::file_changed(const MemoryFile& file) {
  if (remembers_) file_histories_.at(file.node).changes.push_back(file);
}

void DurabilityRecord::file_flushed(const MemoryFile& file) {
  if (remembers_) make_durable(file_histories_.at(file.node));
}

void DurabilityRecord::directory_flushed(const std::string& directory) {
  if (remembers_) make_durable(directory_histories_[directory]);
}

void DurabilityRecord::file_systems_flushed(const std::set<std::uint64_t>& numbers,
                                            const FileSystemOf& file_system_of) {
  if (!remembers_) return;
  for (auto& [node, history] : file_histories_)
    if (numbers.count(history.file_system)) make_durable(history);
  for (auto& [directory, history] : directory_histories_)
    if (numbers.count(file_system_of(directory))) make_durable(history);
}

void DurabilityRecord::make_durable(FileHistory& history) {
  // Copies the live file, not the last remembered change.
  history.durable = *history.file;
  history.changes.clear();
}

void DurabilityRecord::make_durable(DirectoryHistory& history) {
  // Oldest first, since a later change of the same path must win.
  for (const Entries& change : history.changes) {
    for (const auto& [path, file] : change) {
      if (file) {
        history.durable[path] = file;
      } else {
        history.durable.erase(path);
      }
    }
  }
  history.changes.clear();
}

DurabilityRecord::Left DurabilityRecord::left(const Survival& survival) const {
  Left left;
  for (const auto& [node, history] : file_histories_) {
    std::size_t count = surviving(survival, history.changes.size());
    // Each change holds the whole file, so the last survivor is enough: with 2 of 3 kept,
    // changes[1].
    left.kept[node] = count == 0 ? history.durable : history.changes[count - 1];
  }
  for (const auto& [directory, history] : directory_histories_) {
    // Directory changes hold only differences, so the survivors are replayed on a copy and the
    // record stays as it was.
    DirectoryHistory kept{history.durable, {}};
    std::size_t count = surviving(survival, history.changes.size());
    kept.changes.assign(history.changes.begin(), history.changes.begin() + count);
    make_durable(kept);
    left.entries.insert(kept.durable.begin(), kept.durable.end());
  }
  return left;
}

}  // namespace quillmar
