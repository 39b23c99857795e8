#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/win32/temporary_file.h"

namespace quillmar {

// The Win32 file system, which is the one the program was made for: drive
// letters, "\" and "/" between directories, names matched without regard to
// letter case, and the read-only, hidden and system attributes are its own.
// Names are bytes of the OEM code page, handed to the wide requests (see
// win32_names.h); every request puts the letters a to z in capitals, and a
// name longer than 255 bytes is refused, never cut.
class Win32FileSystem : public FileSystem {
 public:
  ~Win32FileSystem() override;

  // Windows is left as it is here: its files' owners are not asked.
  Outcome act_for_owner_of(std::string_view) override { return {}; }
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
    void* system_handle = nullptr;
    Access access = Access::read;
    bool written = false;
    std::optional<std::uint64_t> length_given;  // what length() last said of it
  };

  Result<Handle> keep(void* system_handle, Access access);
  // A write at the offset when there is one, else at the handle's position.
  Result<std::size_t> write_through(Handle handle, std::string_view bytes,
                                    std::optional<std::uint64_t> offset);
  Outcome names_held_file(const std::wstring& name, Handle held);
  Result<std::wstring> replacement_target(std::string_view to, std::string_view from, Handle held,
                                          void* looked_at);
  void let_go_of_last_look();
  void* system_handle(Handle handle) const;

  std::map<Handle, OpenFile> open_files_;
  Handle next_handle_ = 1;
  // The file that held_elsewhere looked at last, open with writing denied to
  // every other program from that look until the replace.
  LastLook last_look_;
};

}  // namespace quillmar
