#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quillmar {

// A file system in memory, for tests. Names are matched exactly and "/"
// separates directories. Any request can be made to fail, and a write to
// write fewer bytes than asked.
class MemoryFileSystem : public FileSystem {
 public:
  enum class Call {
    open,
    open_device,
    read,
    write,
    close,
    flush,
    flush_written_files,
    flush_directory,
    identity,
    length,
    held_elsewhere,
    copy_attributes,
    check_removable,
    replace,
    exchange,
    remove,
    hold,
    read_at,
    write_at,
    list_directory,
  };

  struct File {
    std::string bytes;
    bool read_only = false;
    unsigned permissions = 0644;
    std::uint64_t node = 0;
    std::uint64_t stamp = 0;  // the clock's value at the last write through a handle
    bool held_elsewhere = false;
    bool held_by_another_run = false;  // as by another run of this program
  };

  void add_file(const std::string& path, std::string bytes, bool read_only = false);
  void add_directory(const std::string& path);
  bool exists(const std::string& path) const;
  File& file(const std::string& path);
  std::vector<std::string> paths() const;

  // The occurrence-th request of this kind, counted from 1, fails with outcome.
  void fail(Call call, int occurrence, Outcome outcome);
  // The occurrence-th write writes no more than `written` bytes.
  void write_short(int occurrence, std::size_t written);
  // Makes the file system one that cannot swap two files.
  void cannot_swap() { swaps_ = false; }
  // Runs action just before the occurrence-th request of this kind.
  void before(Call call, int occurrence, std::function<void()> action);

  const std::vector<Call>& calls() const { return calls_; }
  int count(Call call) const;
  int open_handles() const { return static_cast<int>(handles_.size()); }
  std::uint64_t clock() const { return clock_; }
  // What was written to a device, and what the keyboard will give.
  std::string& device_output(Device device) { return device_output_[device]; }
  void set_keyboard_input(std::string bytes) { keyboard_input_ = std::move(bytes); }

  Result<Handle> open(std::string_view path, Access access, Opening opening) override;
  Result<Handle> open_device(Device device, Access access) override;
  Result<std::size_t> read(Handle handle, char* into, std::size_t count) override;
  Result<std::size_t> write(Handle handle, std::string_view bytes) override;
  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, char* into,
                              std::size_t count) override;
  Result<std::size_t> write_at(Handle handle, std::uint64_t offset,
                               std::string_view bytes) override;
  Outcome close(Handle handle) override;
  Outcome flush(Handle handle) override;
  Outcome flush_written_files() override;
  Outcome flush_directory_of(std::string_view path) override;
  Result<FileId> identity(Handle handle) override;
  Result<FileId> identity(std::string_view path) override;
  Result<std::uint64_t> length(Handle handle) override;
  Result<bool> held_elsewhere(Handle handle) override;
  Outcome hold(Handle handle) override;
  Outcome copy_attributes(Handle from, Handle to) override;
  Outcome check_removable(std::string_view path) override;
  Outcome replace(std::string_view to, std::string_view from, Handle held) override;
  Result<Swap> exchange(std::string_view to, std::string_view from, Handle held) override;
  Outcome remove(std::string_view path, Handle held) override;
  // Lists the files and directories whose parent is `directory`, exactly.
  Outcome list_directory(std::string_view directory,
                         const std::function<void(std::string_view)>& each) override;

 private:
  struct OpenFile {
    std::shared_ptr<File> file;  // none for a device
    Device device = Device::null;
    Access access = Access::read;
    std::uint64_t position = 0;
    bool holds = false;  // holds the file against other runs
  };

  // Counts the request and runs what the test set up for it; gives the
  // injected outcome, if any.
  Outcome request(Call call);
  Outcome parent_exists(const std::string& path) const;
  OpenFile* find(Handle handle);
  // True when the file is held by anyone but the handle `except`.
  bool held_by_others(const std::shared_ptr<File>& file, Handle except) const;
  // Whether `path` still names the file open through `held`.
  Outcome names_held_file(const std::string& path, Handle held);

  std::map<std::string, std::shared_ptr<File>> files_;
  std::set<std::string> directories_;
  std::map<Handle, OpenFile> handles_;
  std::map<std::pair<Call, int>, Outcome> failures_;
  std::map<std::pair<Call, int>, std::function<void()>> actions_;
  std::map<int, std::size_t> short_writes_;
  std::map<Device, std::string> device_output_;
  std::string keyboard_input_;
  std::vector<Call> calls_;
  Handle next_handle_ = 3;
  std::uint64_t next_node_ = 1;
  std::uint64_t clock_ = 0;
  bool swaps_ = true;
};

}  // namespace quillmar
