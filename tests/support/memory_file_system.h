#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/durability_record.h"
#include "tests/support/memory_file.h"

namespace quillmar {

// A file system in memory, for tests: files, directories, handles and
// devices. Names are matched exactly and "/" separates directories. To make
// its requests fail, or to see which were made, wrap it in a
// FaultyFileSystem or a RecordingFileSystem.
//
// It can also remember what is durable, and give what a power loss would
// leave (see DurabilityRecord). The moment of the power loss is the crash
// point of a FaultyFileSystem around it, after which no request reaches it.
//
// Everything lies on file system 1 unless a directory is mounted as a file
// system of its own: a rename between two file systems is refused, and the
// flush of written files flushes only the file systems that hold them.
class MemoryFileSystem : public FileSystem {
 public:
  using File = MemoryFile;
  using Survival = DurabilityRecord::Survival;

  void add_file(const std::string& path, std::string bytes, bool read_only = false);
  void add_directory(const std::string& path);
  // The directory and everything under it lie on file system `number` (not 1).
  void mount(const std::string& directory, std::uint64_t number);
  // Removes the entry, as a user does by hand.
  void remove_file(const std::string& path);
  bool exists(const std::string& path) const;
  File& file(const std::string& path);
  std::vector<std::string> paths() const;

  // Makes the file system one that cannot swap two files.
  void cannot_swap() { swaps_ = false; }
  // From here on the file system remembers what is durable; what it holds
  // now counts as on stable storage. Changes a test makes through file() are
  // not remembered.
  void remember_durability();
  // What a power loss now would leave, as a new file system that remembers
  // nothing: `survival` tells, for each file and then each directory with
  // changes since its last flush, how many of them survive. Without
  // remember_durability, everything survives.
  MemoryFileSystem survivors(const Survival& survival) const;
  // The files and directories as they stand, in a new file system without
  // handles or history.
  MemoryFileSystem copy_of_files() const;

  int open_handles() const { return static_cast<int>(handles_.size()); }
  std::uint64_t clock() const { return clock_; }
  // What was written to a device, and what the keyboard will give.
  std::string& device_output(Device device) { return device_output_[device]; }
  void set_keyboard_input(std::string bytes) { keyboard_input_ = std::move(bytes); }

  // Files have no owners here: nothing is done.
  Outcome act_for_owner_of(std::string_view path) override;
  Result<Handle> open(std::string_view path, Access access, Opening opening) override;
  Result<Handle> open_device(Device device, Access access) override;
  Result<std::size_t> read(Handle handle, char* into, std::size_t count) override;
  Result<std::size_t> write(Handle handle, std::string_view bytes) override;
  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, char* into,
                              std::size_t count) override;
  Result<std::size_t> write_at(Handle handle, std::uint64_t offset,
                               std::string_view bytes) override;
  // Gives an empty file the clock's next value, as a write does; a write of
  // no bytes, as on a real file system, gives none.
  Outcome stamp_empty_file(Handle handle) override;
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
    std::uint64_t file_system = 1;
  };

  using Entries = DurabilityRecord::Entries;

  Outcome parent_exists(const std::string& path) const;
  OpenFile* find(Handle handle);
  // True when the file is held by anyone but the handle `except`.
  bool held_by_others(const std::shared_ptr<File>& file, Handle except) const;
  // Whether `path` still names the file open through `held`.
  Outcome names_held_file(const std::string& path, Handle held);

  std::uint64_t file_system_of_directory(const std::string& directory) const;
  std::uint64_t file_system_of(const std::string& path) const;  // of the entry's directory
  std::shared_ptr<File> new_file(std::string bytes, bool read_only, unsigned permissions);
  DurabilityRecord::FileSystemOf file_system_of_directories() const;
  // Makes the paths name the files given (none: removes the entry), as one
  // change of each directory they lie in.
  void change_entries(const Entries& change);
  // Copies what the bytes hold from the offset on, up to count; gives how much.
  static std::size_t copied_out(const std::string& bytes, std::uint64_t offset, char* into,
                                std::size_t count);
  // Writes the bytes into the open file at the offset, as a write through it.
  void put(OpenFile& open, std::uint64_t offset, std::string_view bytes);
  // The file open through it takes the clock's next value as its date.
  void stamp(OpenFile& open);
  // A new file system of these directories whose paths name copies of the
  // files given, each as `content` gives it, one copy for each file.
  MemoryFileSystem made_of(const Entries& entries,
                           const std::function<File(const File&)>& content) const;

  std::map<std::string, std::shared_ptr<File>> files_;
  std::set<std::string> directories_;
  std::map<Handle, OpenFile> handles_;
  std::map<Device, std::string> device_output_;
  std::string keyboard_input_;
  Handle next_handle_ = 3;
  std::uint64_t next_node_ = 1;
  std::uint64_t clock_ = 0;
  bool swaps_ = true;
  std::map<std::string, std::uint64_t> mounts_;  // directory -> its file system
  // The file systems written through a read-write handle since the last
  // flush of written files.
  std::set<std::uint64_t> written_file_systems_;
  DurabilityRecord durability_;
};

}  // namespace quillmar
