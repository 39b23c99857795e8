#pragma once

// NOT THE FILE SYSTEM: a stand-in that refuses every request, so that the
// program links and its usage screen runs before the DOS file system is
// built. The build takes it only while platform/dos/file_system.cc is
// missing; a run with an argument stops with error 51 at its first request.
#include "platform/file_system.h"

namespace quillmar {

class DosFileSystem : public FileSystem {
 public:
  Outcome act_for_owner_of(std::string_view) override { return {}; }
  Result<Handle> open(std::string_view, Access, Opening) override { return {0, no()}; }
  Result<Handle> open_device(Device, Access) override { return {0, no()}; }
  Result<std::size_t> read(Handle, char*, std::size_t) override { return {0, no()}; }
  Result<std::size_t> write(Handle, std::string_view) override { return {0, no()}; }
  Result<std::size_t> read_at(Handle, std::uint64_t, char*, std::size_t) override {
    return {0, no()};
  }
  Result<std::size_t> write_at(Handle, std::uint64_t, std::string_view) override {
    return {0, no()};
  }
  Outcome stamp_empty_file(Handle) override { return no(); }
  Outcome close(Handle) override { return no(); }
  Outcome flush(Handle) override { return no(); }
  Outcome flush_written_files() override { return no(); }
  Outcome flush_directory_of(std::string_view) override { return no(); }
  Result<FileId> identity(Handle) override { return {{}, no()}; }
  Result<FileId> identity(std::string_view) override { return {{}, no()}; }
  Result<std::uint64_t> length(Handle) override { return {0, no()}; }
  Result<bool> held_elsewhere(Handle) override { return {false, no()}; }
  Outcome hold(Handle) override { return no(); }
  Outcome copy_attributes(Handle, Handle) override { return no(); }
  Outcome check_removable(std::string_view) override { return no(); }
  Outcome replace(std::string_view, std::string_view, Handle) override { return no(); }
  Result<Swap> exchange(std::string_view, std::string_view, Handle) override {
    return {Swap::not_supported, no()};
  }
  Outcome remove(std::string_view, Handle) override { return no(); }
  Outcome list_directory(std::string_view, const std::function<void(std::string_view)>&) override {
    return no();
  }

 private:
  static Outcome no() { return refused(Refusal::invalid_function); }
};

}  // namespace quillmar
