/*
 * Notes the name of each file system request, with a handle it concerns or -1, and hands the
 * request to the wrapped file system, whose result goes back unchanged. requests() then gives the
 * order of the calls, failed ones included, and opened() turns a path into a handle, so that the
 * entries can be matched to files. Outside open, the note is made before the call. Both records
 * grow as requests come in, and forget() empties only the list of requests.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quillmar::fuzz {

// Passes every request on to another file system and keeps the order of the
// requests and the handles they named, so that a target can tell which file
// was written first.
class RecordingFileSystem : public FileSystem {
 public:
  struct Request {
    // Kept as a pointer, so the text has to outlive the record; the calls below pass string
    // literals.
    const char* name;
    Handle handle = -1;  // -1 for a request by path
  };

  // Only a reference is held, so inner has to outlive this object.
  explicit RecordingFileSystem(FileSystem& inner) : inner_(inner) {}

  const std::vector<Request>& requests() const { return requests_; }
  // Leaves opened_ as it is, so opened() still answers for files opened before the call.
  void forget() { requests_.clear(); }
  // The handle of the last open of `path`, -1 when none succeeded.
  Handle opened(std::string_view path) const {
    // The key is the path exactly as open was given it. Closing or removing the file doesn't take
    // the entry out.
    auto found = opened_.find(std::string(path));
    return found == opened_.end() ? -1 : found->second;
  }

  Outcome act_for_owner_of(std::string_view path) override {
    note("act_for_owner_of", -1);
    return inner_.act_for_owner_of(path);
  }
  Result<Handle> open(std::string_view path, Access access, Opening opening) override {
    Result<Handle> opened = inner_.open(path, access, opening);
    // Noted after the call, since the handle comes from it; a failed open is recorded too, with
    // -1.
    note("open", opened.ok() ? opened.value : -1);
    // After a failed open, the handle of an earlier successful one for this path stays.
    if (opened.ok()) opened_[std::string(path)] = opened.value;
    return opened;
  }
  Result<Handle> open_device(Device device, Access access) override {
    // This is -1 even when the open succeeds, and opened_ gets no entry, so later requests on the
    // handle can't be traced through opened().
    note("open_device", -1);
    return inner_.open_device(device, access);
  }
  Result<std::size_t> read(Handle handle, char* into, std::size_t count) override {
    note("read", handle);
    return inner_.read(handle, into, count);
  }
  Result<std::size_t> write(Handle handle, std::string_view bytes) override {
    note("write", handle);
    return inner_.write(handle, bytes);
  }
  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, char* into,
                              std::size_t count) override {
    note("read_at", handle);
    return inner_.read_at(handle, offset, into, count);
  }
  Result<std::size_t> write_at(Handle handle, std::uint64_t offset,
                               std::string_view bytes) override {
    note("write_at", handle);
    return inner_.write_at(handle, offset, bytes);
  }
  Outcome stamp_empty_file(Handle handle) override {
    note("stamp_empty_file", handle);
    return inner_.stamp_empty_file(handle);
  }
  Outcome close(Handle handle) override {
    note("close", handle);
    return inner_.close(handle);
  }
  Outcome flush(Handle handle) override {
    note("flush", handle);
    return inner_.flush(handle);
  }
  Outcome flush_written_files() override {
    note("flush_written_files", -1);
    return inner_.flush_written_files();
  }
  Outcome flush_directory_of(std::string_view path) override {
    note("flush_directory_of", -1);
    return inner_.flush_directory_of(path);
  }
  Result<FileId> identity(Handle handle) override {
    note("identity", handle);
    return inner_.identity(handle);
  }
  Result<FileId> identity(std::string_view path) override {
    note("identity", -1);
    return inner_.identity(path);
  }
  Result<std::uint64_t> length(Handle handle) override {
    note("length", handle);
    return inner_.length(handle);
  }
  Result<bool> held_elsewhere(Handle handle) override {
    note("held_elsewhere", handle);
    return inner_.held_elsewhere(handle);
  }
  Outcome hold(Handle handle) override {
    note("hold", handle);
    return inner_.hold(handle);
  }
  Outcome copy_attributes(Handle from, Handle to) override {
    // Only the handle copied from is recorded, not the one that receives the attributes.
    note("copy_attributes", from);
    return inner_.copy_attributes(from, to);
  }
  Outcome check_removable(std::string_view path) override {
    note("check_removable", -1);
    return inner_.check_removable(path);
  }
  Outcome replace(std::string_view to, std::string_view from, Handle held) override {
    // The record holds the held handle as it was passed, and neither of the two paths.
    note("replace", held);
    return inner_.replace(to, from, held);
  }
  Result<Swap> exchange(std::string_view to, std::string_view from, Handle held) override {
    note("exchange", held);
    return inner_.exchange(to, from, held);
  }
  Outcome remove(std::string_view path, Handle held) override {
    note("remove", held);
    return inner_.remove(path, held);
  }
  Outcome list_directory(std::string_view directory,
                         const std::function<void(std::string_view)>& each) override {
    note("list_directory", -1);
    return inner_.list_directory(directory, each);
  }

 private:
  void note(const char* name, Handle handle) { requests_.push_back(Request{name, handle}); }

  FileSystem& inner_;
  std::vector<Request> requests_;
  std::map<std::string, Handle> opened_;
};

}  // namespace quillmar::fuzz
