#pragma once

#include "platform/file_system.h"

namespace quillmar {

// The file system as the open-file table asks it: a request during which the
// program's own memory runs out (such as from an index of a
// large directory's names) is answered with the refusal
// program_memory_exhausted, so that it stops the program at the step that
// made the request.
class MemoryGuardedFileSystem : public FileSystem {
 public:
  explicit MemoryGuardedFileSystem(FileSystem& inner) : inner_(inner) {}

  Outcome act_for_owner_of(std::string_view path) override;
  Result<Handle> open(std::string_view path, Access access, Opening opening) override;
  Result<Handle> open_device(Device device, Access access) override;
  Result<std::size_t> read(Handle handle, char* into, std::size_t count) override;
  Result<std::size_t> write(Handle handle, std::string_view bytes) override;
  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, char* into,
                              std::size_t count) override;
  Result<std::size_t> write_at(Handle handle, std::uint64_t offset,
                               std::string_view bytes) override;
  Outcome stamp_empty_file(Handle handle) override;
  // A question of names alone, answered without a request.
  bool names_system_device(std::string_view path) override {
    return inner_.names_system_device(path);
  }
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
  Outcome list_directory(std::string_view directory,
                         const std::function<void(std::string_view)>& each) override;

 private:
  FileSystem& inner_;
};

}  // namespace quillmar
