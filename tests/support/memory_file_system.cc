/*
 * Models a file system in maps: names lead to shared file objects, and handles lead to open-file
 * records that share the same objects, so a file that loses its name stays usable through an open
 * handle. Requests that alter names go through change_entries, and writes go through put and
 * stamp; both report to the durability record, as the flushes do. After remember_durability,
 * survivors builds from that record a second file system with what a loss would leave.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace quillmar {

void MemoryFileSystem::add_file(const std::string& path, std::string bytes, bool read_only) {
  change_entries({{path, new_file(std::move(bytes), read_only, 0644)}});
}

void MemoryFileSystem::add_directory(const std::string& path) {
  directories_.insert(path);
}

void MemoryFileSystem::mount(const std::string& directory, std::uint64_t number) {
  mounts_[directory] = number;
}

// The innermost mounted directory that holds it gives the file system.
std::uint64_t MemoryFileSystem::file_system_of_directory(const std::string& directory) const {
  // Number 1 is the file system of every directory under no mount.
  std::uint64_t number = 1;
  std::size_t depth = 0;
  for (const auto& [mounted, mounted_number] : mounts_) {
    // The added slash keeps a mount on "/a" from claiming "/ab". With "/a" as 2 and "/a/b" as 3,
    // the directory "/a/b/c" matches both, and the longer name gives 3.
    bool under = directory == mounted || directory.starts_with(mounted + "/");
    if (under && mounted.size() >= depth) {
      number = mounted_number;
      depth = mounted.size();
    }
  }
  return number;
}

std::uint64_t MemoryFileSystem::file_system_of(const std::string& path) const {
  return file_system_of_directory(directory_of(path));
}

void MemoryFileSystem::remove_file(const std::string& path) {
  change_entries({{path, nullptr}});
}

bool MemoryFileSystem::exists(const std::string& path) const {
  return files_.count(path) != 0;
}

MemoryFileSystem::File& MemoryFileSystem::file(const std::string& path) {
  // Throws std::out_of_range when the name is missing. A change made through the reference moves
  // neither the clock nor the durability record.
  return *files_.at(path);
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, file] : files_) paths.push_back(path);
  return paths;
}

Outcome MemoryFileSystem::parent_exists(const std::string& path) const {
  std::string parent = directory_of(path);
  // Only the immediate parent is looked up, by its exact text. A name without a slash has the
  // parent "", the current directory, which needs no entry.
  if (parent.empty() || directories_.count(parent)) return {};
  return refused(Refusal::path_not_found);
}

MemoryFileSystem::OpenFile* MemoryFileSystem::find(Handle handle) {
  auto open = handles_.find(handle);
  return open == handles_.end() ? nullptr : &open->second;
}

// A hold belongs to a handle, not to the whole run, so a second handle on the same file meets it
// too. Callers pass their own handle as `except`, or -1 to leave none out.
bool MemoryFileSystem::held_by_others(const std::shared_ptr<File>& file, Handle except) const {
  if (file->held_by_another_run) return true;
  for (const auto& [handle, open] : handles_)
    if (handle != except && open.holds && open.file == file) return true;
  return false;
}

Outcome MemoryFileSystem::names_held_file(const std::string& path, Handle held) {
  OpenFile* open = find(held);
  if (!open || !open->file) return refused(Refusal::invalid_handle);
  auto named = files_.find(path);
  if (named == files_.end()) return refused(Refusal::file_not_found);
  // Compares file objects, not names: if the path was given to another file since the handle was
  // opened, the request is refused and that other file is left alone.
  return named->second == open->file ? Outcome{} : refused(Refusal::sharing_violation);
}

std::shared_ptr<MemoryFileSystem::File> MemoryFileSystem::new_file(std::string bytes,
                                                                   bool read_only,
                                                                   unsigned permissions) {
  auto file = std::make_shared<File>();
  file->bytes = std::move(bytes);
  file->read_only = read_only;
  file->permissions = permissions;
  // Node numbers are handed out once and not reused, so a file made under an old name can be told
  // from the one before it.
  file->node = next_node_++;
  durability_.made(file);
  return file;
}

// A null file takes the name away. The whole change reaches the durability record in one call
// after the map is updated, so a rename is reported as one change, not as a removal and an
// addition.
void MemoryFileSystem::change_entries(const Entries& change) {
  for (const auto& [path, file] : change) {
    if (file) {
      files_[path] = file;
    } else {
      files_.erase(path);
    }
  }
  durability_.entries_changed(change, file_system_of_directories());
}

DurabilityRecord::FileSystemOf MemoryFileSystem::file_system_of_directories() const {
  // The function looks at the mounts when it is called, not when it is made. It holds `this`, so
  // it must not be used after this object is gone.
  return [this](const std::string& directory) { return file_system_of_directory(directory); };
}

void MemoryFileSystem::remember_durability() {
  durability_.start(files_, file_system_of_directories());
}

MemoryFileSystem MemoryFileSystem::made_of(const Entries& entries,
                                           const std::function<File(const File&)>& content) const {
  // Directories, mounts, the clock and the swap setting carry over, and so does the node counter,
  // so that new files get no number a copied file has. Handles, device output and the durability
  // record do not: the result is like a fresh start on the same disk.
  MemoryFileSystem made;
  made.directories_ = directories_;
  made.next_node_ = next_node_;
  made.clock_ = clock_;
  made.swaps_ = swaps_;
  made.mounts_ = mounts_;
  std::map<std::uint64_t, std::shared_ptr<File>> copies;  // two names of one file stay one file
  for (const auto& [path, file] : entries) {
    std::shared_ptr<File>& copy = copies[file->node];
    if (!copy) copy = std::make_shared<File>(content(*file));
    made.files_[path] = copy;
  }
  return made;
}

MemoryFileSystem MemoryFileSystem::copy_of_files() const {
  return made_of(files_, [](const File& file) { return file; });
}

MemoryFileSystem MemoryFileSystem::survivors(const Survival& survival) const {
  // With nothing remembered there is no telling what would be lost, so all files are copied as
  // they stand.
  if (!durability_.remembers()) return copy_of_files();
  DurabilityRecord::Left left = durability_.left(survival);
  // Content comes from the record by node number, not from the live file, whose bytes may differ.
  return made_of(left.entries, [&](const File& file) { return left.kept.at(file.node); });
}

Result<Handle> MemoryFileSystem::open(std::string_view path_view, Access access, Opening opening) {
  std::string path(path_view);
  if (path.find('\0') != std::string::npos) return {-1, refused(Refusal::name_not_acceptable)};
  if (directories_.count(path)) return {-1, refused(Refusal::access_denied)};
  if (Outcome parent = parent_exists(path); !parent.ok()) return {-1, parent};
  auto existing = files_.find(path);
  if (existing != files_.end() && opening == Opening::fresh) {
    // What a stopped run left is removed; what another run holds is left alone.
    if (held_by_others(existing->second, -1)) return {-1, refused(Refusal::sharing_violation)};
    // Both refusals come before the removal, so a refused opening leaves the old file in place.
    if (existing->second->read_only) return {-1, refused(Refusal::access_denied)};
    change_entries({{path, nullptr}});
    // Erasing the entry made the iterator invalid; end() also leads into the branch below that
    // makes the new file, with a new node. Handles on the old file keep its old bytes.
    existing = files_.end();
  }
  if (existing == files_.end()) {
    if (opening == Opening::existing) return {-1, refused(Refusal::file_not_found)};
    change_entries({{path, new_file("", false, opening == Opening::fresh ? 0600 : 0644)}});
    existing = files_.find(path);
  } else if (writes(access) && existing->second->read_only) {
    return {-1, refused(Refusal::access_denied)};
  }
  Handle handle = next_handle_++;
  // The file system's number is taken from the path now, so the handle keeps it even if the name
  // is later moved or removed.
  handles_[handle] = OpenFile{existing->second,          Device::null,        access, 0,
                              opening == Opening::fresh, file_system_of(path)};
  return {handle, {}};
}

Result<Handle> MemoryFileSystem::open_device(Device device, Access access) {
  Handle handle = next_handle_++;
  // A null file marks a device; requests that need a real file test for it and refuse the handle.
  handles_[handle] = OpenFile{nullptr, device, access, 0};
  return {handle, {}};
}

Result<std::size_t> MemoryFileSystem::read(Handle handle, char* into, std::size_t count) {
  OpenFile* open = find(handle);
  if (!open || open->access == Access::write || open->access == Access::append)
    return {0, refused(Refusal::invalid_handle)};
  // Any device handle reads the keyboard input, each from its own position. At the end the count
  // is 0 and the outcome is still a success.
  std::size_t n =
      copied_out(open->file ? open->file->bytes : keyboard_input_, open->position, into, count);
  open->position += n;
  return {n, {}};
}

Result<std::size_t> MemoryFileSystem::write(Handle handle, std::string_view bytes) {
  OpenFile* open = find(handle);
  if (!open || open->access == Access::read) return {0, refused(Refusal::invalid_handle)};
  if (!open->file) {
    device_output_[open->device].append(bytes);
    return {bytes.size(), {}};
  }
  // Looked up anew at every write, so bytes that another handle has added meanwhile are not
  // overwritten.
  if (open->access == Access::append) open->position = open->file->bytes.size();
  put(*open, open->position, bytes);
  open->position += bytes.size();
  return {bytes.size(), {}};
}

std::size_t MemoryFileSystem::copied_out(const std::string& bytes, std::uint64_t offset, char* into,
                                         std::size_t count) {
  // Checked first because the unsigned subtraction below would wrap. With 10 bytes, offset 8 and
  // count 5, 2 bytes are copied.
  if (offset >= bytes.size()) return 0;
  std::size_t n = std::min<std::size_t>(count, bytes.size() - offset);
  std::memcpy(into, bytes.data() + offset, n);
  return n;
}

void MemoryFileSystem::put(OpenFile& open, std::uint64_t offset, std::string_view bytes) {
  std::string& content = open.file->bytes;
  // Growing first is needed because replace throws for an offset past the end. The gap fills with
  // NULs: 2 bytes at offset 5 of a 3-byte file make 7 bytes, with 3 and 4 NUL.
  if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size());
  content.replace(offset, bytes.size(), bytes);
  if (!bytes.empty()) stamp(open);
}

void MemoryFileSystem::stamp(OpenFile& open) {
  // The clock goes up before it is used, so each stamp is higher than the one before, whichever
  // file it is for.
  open.file->stamp = ++clock_;
  // Only read-write handles mark their file system for flush_written_files; what an append handle
  // writes needs a flush of its own.
  if (open.access == Access::read_write) written_file_systems_.insert(open.file_system);
  durability_.file_changed(*open.file);
}

Outcome MemoryFileSystem::close(Handle handle) {
  // The hold goes with the handle's record, so closing is enough to let another handle take the
  // file.
  if (handles_.erase(handle) == 0) return refused(Refusal::invalid_handle);
  return {};
}

Outcome MemoryFileSystem::flush(Handle handle) {
  OpenFile* open = find(handle);
  if (!open) return refused(Refusal::invalid_handle);
  if (open->file) durability_.file_flushed(*open->file);
  return {};
}

Outcome MemoryFileSystem::act_for_owner_of(std::string_view) {
  return {};
}

// A flush of the file systems that hold files written through a read-write
// handle: each of them, all of it, and no other.
Outcome MemoryFileSystem::flush_written_files() {
  durability_.file_systems_flushed(written_file_systems_, file_system_of_directories());
  // Emptied so that the next flush covers only file systems written to after this one.
  written_file_systems_.clear();
  return {};
}

Outcome MemoryFileSystem::flush_directory_of(std::string_view path) {
  durability_.directory_flushed(directory_of(std::string(path)));
  return {};
}

Result<FileId> MemoryFileSystem::identity(Handle handle) {
  OpenFile* open = find(handle);
  if (!open || !open->file) return {{}, refused(Refusal::invalid_handle)};
  return {FileId{open->file_system, open->file->node}, {}};
}

Result<FileId> MemoryFileSystem::identity(std::string_view path) {
  auto file = files_.find(std::string(path));
  if (file == files_.end()) return {{}, refused(Refusal::file_not_found)};
  return {FileId{file_system_of(file->first), file->second->node}, {}};
}

Result<std::uint64_t> MemoryFileSystem::length(Handle handle) {
  OpenFile* open = find(handle);
  if (!open || !open->file) return {0, refused(Refusal::invalid_handle)};
  return {open->file->bytes.size(), {}};
}

Result<bool> MemoryFileSystem::held_elsewhere(Handle handle) {
  OpenFile* open = find(handle);
  if (!open || !open->file) return {false, refused(Refusal::invalid_handle)};
  // Any other handle on the file counts, as it keeps a write lease away.
  for (const auto& [other, opened] : handles_)
    if (other != handle && opened.file == open->file) return {true, {}};
  // Here any open handle counts, held or not, while held_by_others asks for a hold. The two flags
  // are kept apart as well: held_by_another_run has no effect on this answer.
  return {open->file->held_elsewhere, {}};
}

Outcome MemoryFileSystem::hold(Handle handle) {
  OpenFile* open = find(handle);
  if (!open || !open->file) return refused(Refusal::invalid_handle);
  // The handle's own hold is left out, so asking twice succeeds.
  if (held_by_others(open->file, handle)) return refused(Refusal::sharing_violation);
  open->holds = true;
  return {};
}

Outcome MemoryFileSystem::copy_attributes(Handle from, Handle to) {
  OpenFile* source = find(from);
  OpenFile* target = find(to);
  if (!source || !target || !source->file || !target->file) return refused(Refusal::invalid_handle);
  // Only the permissions are copied; the target's read_only flag stays as it was.
  target->file->permissions = source->file->permissions;
  durability_.file_changed(*target->file);  // attributes reach the disk with the file's data
  return {};
}

Outcome MemoryFileSystem::check_removable(std::string_view path_view) {
  std::string path(path_view);
  if (Outcome parent = parent_exists(path); !parent.ok()) return parent;
  auto file = files_.find(path);
  if (file == files_.end()) return refused(Refusal::file_not_found);
  // replace and remove do not look at read_only, so a caller that wants such a file respected must
  // ask here first.
  return file->second->read_only ? refused(Refusal::access_denied) : Outcome{};
}

Outcome MemoryFileSystem::replace(std::string_view to_view, std::string_view from_view,
                                  Handle held) {
  std::string to(to_view);
  std::string from(from_view);
  if (Outcome named = names_held_file(from, held); !named.ok()) return named;
  if (Outcome parent = parent_exists(to); !parent.ok()) return parent;
  if (file_system_of(to) != file_system_of(from)) return refused(Refusal::not_same_device);
  // The target need not exist; if it does, its file loses this name but lives on for handles open
  // on it.
  change_entries({{to, files_.at(from)}, {from, nullptr}});
  return {};
}

Result<Swap> MemoryFileSystem::exchange(std::string_view to_view, std::string_view from_view,
                                        Handle held) {
  // The outcome is a success here although nothing was swapped, so callers must look at the value
  // too. In the refusals below it is the other way round: the value says swapped, and only the
  // outcome tells that nothing changed.
  if (!swaps_) return {Swap::not_supported, {}};
  if (Outcome named = names_held_file(std::string(from_view), held); !named.ok())
    return {Swap::swapped, named};
  auto to = files_.find(std::string(to_view));
  auto from = files_.find(std::string(from_view));
  if (to == files_.end() || from == files_.end())
    return {Swap::swapped, refused(Refusal::file_not_found)};
  if (file_system_of(to->first) != file_system_of(from->first))
    return {Swap::swapped, refused(Refusal::not_same_device)};
  // Both files are copied into the change before either name is altered, so neither is lost when
  // the first name is overwritten.
  change_entries({{to->first, from->second}, {from->first, to->second}});
  return {Swap::swapped, {}};
}

Outcome MemoryFileSystem::remove(std::string_view path, Handle held) {
  if (Outcome named = names_held_file(std::string(path), held); !named.ok()) return named;
  change_entries({{std::string(path), nullptr}});
  return {};
}

// The requests that positional byte mode and the letter-case index added.

Result<std::size_t> MemoryFileSystem::read_at(Handle handle, std::uint64_t offset, char* into,
                                              std::size_t count) {
  OpenFile* open = find(handle);
  if (!open || !open->file || open->access == Access::write || open->access == Access::append)
    return {0, refused(Refusal::invalid_handle)};
  // The handle's position is neither used nor moved, so this can be mixed with read without
  // disturbing it.
  return {copied_out(open->file->bytes, offset, into, count), {}};
}

Result<std::size_t> MemoryFileSystem::write_at(Handle handle, std::uint64_t offset,
                                               std::string_view bytes) {
  OpenFile* open = find(handle);
  // An append handle is refused, since its writes go to the end and cannot be placed.
  if (!open || !open->file || open->access != Access::read_write)
    return {0, refused(Refusal::invalid_handle)};
  put(*open, offset, bytes);
  return {bytes.size(), {}};
}

Outcome MemoryFileSystem::stamp_empty_file(Handle handle) {
  OpenFile* open = find(handle);
  if (!open || !open->file || !writes(open->access)) return refused(Refusal::invalid_handle);
  // A file with bytes in it is left unstamped, and the request still succeeds.
  if (open->file->bytes.empty()) stamp(*open);
  return {};
}

Outcome MemoryFileSystem::list_directory(std::string_view directory_view,
                                         const std::function<void(std::string_view)>& each) {
  std::string directory(directory_view);
  if (!directory.empty() && !directories_.count(directory)) return refused(Refusal::path_not_found);
  // For "logs" this is 5, which cuts "logs/" from "logs/a" and leaves "a"; in the current
  // directory there is nothing to cut.
  std::size_t skipped = directory.empty() ? 0 : directory.size() + 1;
  auto take = [&](const std::string& path) {
    // Only direct entries match: "logs/old/a" has the parent "logs/old". The view points into the
    // stored path, so `each` must copy what it keeps, and must not add or remove names while the
    // loops run.
    if (directory_of(path) == directory) each(std::string_view(path).substr(skipped));
  };
  // Files come first and directories after them, so the names do not arrive in one sorted order.
  for (const auto& [path, file] : files_) take(path);
  for (const std::string& path : directories_) take(path);
  return {};
}

}  // namespace quillmar
