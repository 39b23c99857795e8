#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos/critical_error.h"
#include "platform/file_system.h"

namespace quillmar {

// DOS's own file system through INT 21h, the one the program was made for:
// drive letters, letter case, the read-only, hidden and system attributes
// and the device names are DOS's, and a failure of the medium is the
// critical-error handler's, installed for as long as this lives. DOS runs
// one program at a time and has no owners, links or swap: nothing is held,
// nobody else holds a file, and the log is replaced by a delete and a
// rename after the copy is committed.
class DosFileSystem : public FileSystem {
 public:
  DosFileSystem() = default;
  ~DosFileSystem() override;

  Outcome act_for_owner_of(std::string_view) override { return {}; }  // no owners
  Result<Handle> open(std::string_view path, Access access, Opening opening) override;
  Result<Handle> open_device(Device device, Access access) override;
  Result<std::size_t> read(Handle handle, char* into, std::size_t count) override;
  Result<std::size_t> write(Handle handle, std::string_view bytes) override;
  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, char* into,
                              std::size_t count) override;
  Result<std::size_t> write_at(Handle handle, std::uint64_t offset,
                               std::string_view bytes) override;
  Outcome stamp_empty_file(Handle handle) override;
  Outcome close(Handle handle) override;
  bool names_system_device(std::string_view path) override;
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
  Outcome list_directory(std::string_view directory,
                         const std::function<void(std::string_view)>& each) override;

 private:
  struct OpenFile {
    bool in_use = false;
    int dos_handle = -1;  // none once a replace or a remove let go of it
    Access access = Access::read;
    std::string name;  // as it was opened, which gives its identity
    // The attributes that copy_attributes gave it, put back once it is
    // closed; none when below 0.
    int given_attributes = -1;
  };

  Result<Handle> keep(int dos_handle, Access access, const char* name);
  OpenFile* find(Handle handle);
  Result<FileId> identity_of_existing(const char* name);
  Result<FileId> identity_of_name(const char* name);
  Outcome names_held_file(const char* name, const OpenFile& held);
  Outcome let_go_of(OpenFile& file);

  CriticalErrorHandler critical_error_handler_;
  // A handle is its place here. The program holds five files at most at
  // once; DOS gives it 15 handles besides its own five, and its FILES= may
  // give fewer: a file past either is too many open files.
  std::array<OpenFile, 8> open_files_;
};

}  // namespace quillmar
