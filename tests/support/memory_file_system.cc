#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace quillmar {

namespace {

std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool writes(Access access) {
  return access != Access::read;
}

}  // namespace

void MemoryFileSystem::add_file(const std::string& path, std::string bytes, bool read_only) {
  auto file = std::make_shared<File>();
  file->bytes = std::move(bytes);
  file->read_only = read_only;
  file->node = next_node_++;
  files_[path] = file;
}

void MemoryFileSystem::add_directory(const std::string& path) {
  directories_.insert(path);
}

bool MemoryFileSystem::exists(const std::string& path) const {
  return files_.count(path) != 0;
}

MemoryFileSystem::File& MemoryFileSystem::file(const std::string& path) {
  return *files_.at(path);
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, file] : files_) paths.push_back(path);
  return paths;
}

void MemoryFileSystem::fail(Call call, int occurrence, Outcome outcome) {
  failures_[{call, occurrence}] = outcome;
}

void MemoryFileSystem::write_short(int occurrence, std::size_t written) {
  short_writes_[occurrence] = written;
}

void MemoryFileSystem::before(Call call, int occurrence, std::function<void()> action) {
  actions_[{call, occurrence}] = std::move(action);
}

int MemoryFileSystem::count(Call call) const {
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

Outcome MemoryFileSystem::request(Call call) {
  calls_.push_back(call);
  std::pair<Call, int> key{call, count(call)};
  if (auto action = actions_.find(key); action != actions_.end()) action->second();
  auto failure = failures_.find(key);
  return failure == failures_.end() ? Outcome{} : failure->second;
}

Outcome MemoryFileSystem::parent_exists(const std::string& path) const {
  std::string parent = parent_of(path);
  if (parent.empty() || directories_.count(parent)) return {};
  return refused(Refusal::path_not_found);
}

MemoryFileSystem::OpenFile* MemoryFileSystem::find(Handle handle) {
  auto open = handles_.find(handle);
  return open == handles_.end() ? nullptr : &open->second;
}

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
  return named->second == open->file ? Outcome{} : refused(Refusal::sharing_violation);
}

Result<Handle> MemoryFileSystem::open(std::string_view path_view, Access access, Opening opening) {
  if (Outcome injected = request(Call::open); !injected.ok()) return {-1, injected};
  std::string path(path_view);
  if (path.find('\0') != std::string::npos) return {-1, refused(Refusal::name_not_acceptable)};
  if (directories_.count(path)) return {-1, refused(Refusal::access_denied)};
  if (Outcome parent = parent_exists(path); !parent.ok()) return {-1, parent};
  auto existing = files_.find(path);
  if (existing != files_.end() && opening == Opening::fresh) {
    // What a stopped run left is removed; what another run holds is left alone.
    if (held_by_others(existing->second, -1)) return {-1, refused(Refusal::sharing_violation)};
    if (existing->second->read_only) return {-1, refused(Refusal::access_denied)};
    files_.erase(existing);
    existing = files_.end();
  }
  if (existing == files_.end()) {
    if (opening == Opening::existing) return {-1, refused(Refusal::file_not_found)};
    add_file(path, "");
    existing = files_.find(path);
    if (opening == Opening::fresh) existing->second->permissions = 0600;
  } else if (writes(access) && existing->second->read_only) {
    return {-1, refused(Refusal::access_denied)};
  }
  Handle handle = next_handle_++;
  handles_[handle] = OpenFile{existing->second, Device::null, access, 0, opening == Opening::fresh};
  return {handle, {}};
}

Result<Handle> MemoryFileSystem::open_device(Device device, Access access) {
  if (Outcome injected = request(Call::open_device); !injected.ok()) return {-1, injected};
  Handle handle = next_handle_++;
  handles_[handle] = OpenFile{nullptr, device, access, 0};
  return {handle, {}};
}

Result<std::size_t> MemoryFileSystem::read(Handle handle, char* into, std::size_t count) {
  if (Outcome injected = request(Call::read); !injected.ok()) return {0, injected};
  OpenFile* open = find(handle);
  if (!open || open->access == Access::write || open->access == Access::append)
    return {0, refused(Refusal::invalid_handle)};
  const std::string& bytes = open->file ? open->file->bytes : keyboard_input_;
  if (open->position >= bytes.size()) return {0, {}};
  std::size_t n = std::min<std::size_t>(count, bytes.size() - open->position);
  std::memcpy(into, bytes.data() + open->position, n);
  open->position += n;
  return {n, {}};
}

Result<std::size_t> MemoryFileSystem::write(Handle handle, std::string_view bytes) {
  if (Outcome injected = request(Call::write); !injected.ok()) return {0, injected};
  OpenFile* open = find(handle);
  if (!open || open->access == Access::read) return {0, refused(Refusal::invalid_handle)};
  std::size_t n = bytes.size();
  if (auto short_write = short_writes_.find(count(Call::write)); short_write != short_writes_.end())
    n = std::min(n, short_write->second);
  if (!open->file) {
    device_output_[open->device].append(bytes.substr(0, n));
    return {n, {}};
  }
  std::string& content = open->file->bytes;
  if (open->access == Access::append) open->position = content.size();
  if (content.size() < open->position + n) content.resize(open->position + n);
  content.replace(open->position, n, bytes.substr(0, n));
  open->position += n;
  open->file->stamp = ++clock_;
  return {n, {}};
}

Outcome MemoryFileSystem::close(Handle handle) {
  Outcome injected = request(Call::close);
  if (handles_.erase(handle) == 0) return refused(Refusal::invalid_handle);
  return injected;
}

Outcome MemoryFileSystem::flush(Handle handle) {
  if (Outcome injected = request(Call::flush); !injected.ok()) return injected;
  return find(handle) ? Outcome{} : refused(Refusal::invalid_handle);
}

Outcome MemoryFileSystem::flush_written_files() {
  return request(Call::flush_written_files);
}

Outcome MemoryFileSystem::flush_directory_of(std::string_view) {
  return request(Call::flush_directory);
}

Result<FileId> MemoryFileSystem::identity(Handle handle) {
  if (Outcome injected = request(Call::identity); !injected.ok()) return {{}, injected};
  OpenFile* open = find(handle);
  if (!open || !open->file) return {{}, refused(Refusal::invalid_handle)};
  return {FileId{1, open->file->node}, {}};
}

Result<FileId> MemoryFileSystem::identity(std::string_view path) {
  if (Outcome injected = request(Call::identity); !injected.ok()) return {{}, injected};
  auto file = files_.find(std::string(path));
  if (file == files_.end()) return {{}, refused(Refusal::file_not_found)};
  return {FileId{1, file->second->node}, {}};
}

Result<std::uint64_t> MemoryFileSystem::length(Handle handle) {
  if (Outcome injected = request(Call::length); !injected.ok()) return {0, injected};
  OpenFile* open = find(handle);
  if (!open || !open->file) return {0, refused(Refusal::invalid_handle)};
  return {open->file->bytes.size(), {}};
}

Result<bool> MemoryFileSystem::held_elsewhere(Handle handle) {
  if (Outcome injected = request(Call::held_elsewhere); !injected.ok()) return {false, injected};
  OpenFile* open = find(handle);
  if (!open || !open->file) return {false, refused(Refusal::invalid_handle)};
  return {open->file->held_elsewhere, {}};
}

Outcome MemoryFileSystem::hold(Handle handle) {
  if (Outcome injected = request(Call::hold); !injected.ok()) return injected;
  OpenFile* open = find(handle);
  if (!open || !open->file) return refused(Refusal::invalid_handle);
  if (held_by_others(open->file, handle)) return refused(Refusal::sharing_violation);
  open->holds = true;
  return {};
}

Outcome MemoryFileSystem::copy_attributes(Handle from, Handle to) {
  if (Outcome injected = request(Call::copy_attributes); !injected.ok()) return injected;
  OpenFile* source = find(from);
  OpenFile* target = find(to);
  if (!source || !target || !source->file || !target->file) return refused(Refusal::invalid_handle);
  target->file->permissions = source->file->permissions;
  return {};
}

Outcome MemoryFileSystem::check_removable(std::string_view path_view) {
  if (Outcome injected = request(Call::check_removable); !injected.ok()) return injected;
  std::string path(path_view);
  if (Outcome parent = parent_exists(path); !parent.ok()) return parent;
  auto file = files_.find(path);
  if (file == files_.end()) return refused(Refusal::file_not_found);
  return file->second->read_only ? refused(Refusal::access_denied) : Outcome{};
}

Outcome MemoryFileSystem::replace(std::string_view to_view, std::string_view from_view,
                                  Handle held) {
  if (Outcome injected = request(Call::replace); !injected.ok()) return injected;
  std::string to(to_view);
  std::string from(from_view);
  if (Outcome named = names_held_file(from, held); !named.ok()) return named;
  auto source = files_.find(from);
  if (Outcome parent = parent_exists(to); !parent.ok()) return parent;
  files_[to] = source->second;
  files_.erase(from);
  return {};
}

Result<Swap> MemoryFileSystem::exchange(std::string_view to_view, std::string_view from_view,
                                        Handle held) {
  if (Outcome injected = request(Call::exchange); !injected.ok()) return {Swap::swapped, injected};
  if (!swaps_) return {Swap::not_supported, {}};
  if (Outcome named = names_held_file(std::string(from_view), held); !named.ok())
    return {Swap::swapped, named};
  auto to = files_.find(std::string(to_view));
  auto from = files_.find(std::string(from_view));
  if (to == files_.end() || from == files_.end())
    return {Swap::swapped, refused(Refusal::file_not_found)};
  std::swap(to->second, from->second);
  return {Swap::swapped, {}};
}

Outcome MemoryFileSystem::remove(std::string_view path, Handle held) {
  if (Outcome injected = request(Call::remove); !injected.ok()) return injected;
  if (Outcome named = names_held_file(std::string(path), held); !named.ok()) return named;
  files_.erase(std::string(path));
  return {};
}

// The requests that positional byte mode and the letter-case index added.

Result<std::size_t> MemoryFileSystem::read_at(Handle handle, std::uint64_t offset, char* into,
                                              std::size_t count) {
  if (Outcome injected = request(Call::read_at); !injected.ok()) return {0, injected};
  OpenFile* open = find(handle);
  if (!open || !open->file || open->access == Access::write || open->access == Access::append)
    return {0, refused(Refusal::invalid_handle)};
  const std::string& bytes = open->file->bytes;
  if (offset >= bytes.size()) return {0, {}};
  std::size_t n = std::min<std::size_t>(count, bytes.size() - offset);
  std::memcpy(into, bytes.data() + offset, n);
  return {n, {}};
}

Result<std::size_t> MemoryFileSystem::write_at(Handle handle, std::uint64_t offset,
                                               std::string_view bytes) {
  if (Outcome injected = request(Call::write_at); !injected.ok()) return {0, injected};
  OpenFile* open = find(handle);
  if (!open || !open->file || open->access != Access::read_write)
    return {0, refused(Refusal::invalid_handle)};
  std::string& content = open->file->bytes;
  if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size());
  content.replace(offset, bytes.size(), bytes);
  open->file->stamp = ++clock_;
  return {bytes.size(), {}};
}

Outcome MemoryFileSystem::list_directory(std::string_view directory_view,
                                         const std::function<void(std::string_view)>& each) {
  if (Outcome injected = request(Call::list_directory); !injected.ok()) return injected;
  std::string directory(directory_view);
  if (!directory.empty() && !directories_.count(directory)) return refused(Refusal::path_not_found);
  std::size_t skipped = directory.empty() ? 0 : directory.size() + 1;
  auto take = [&](const std::string& path) {
    if (parent_of(path) == directory) each(std::string_view(path).substr(skipped));
  };
  for (const auto& [path, file] : files_) take(path);
  for (const std::string& path : directories_) take(path);
  return {};
}

}  // namespace quillmar
