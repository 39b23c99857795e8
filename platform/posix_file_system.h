#pragma once

#include <sys/stat.h>

#include <map>
#include <string>

#include "platform/file_system.h"
#include "platform/letter_case_index.h"
#include "platform/posix_pseudo_file_system.h"

namespace quillmar {

// The real file system, made to behave as the one the program was written
// for: "/" and "\" separate directories, names are matched without regard to
// letter case, blanks at the end of a name are ignored, only regular files are
// opened, and a file without its owner-write bit is read-only for every user.
// What it did not make itself may have been put there by someone else: the
// temporary log is a new file of the run's own, the journal in a directory
// that anyone may write to must be its user's, and a file opened to be
// written back must hold bytes and no privileges.
class PosixFileSystem : public FileSystem {
 public:
  ~PosixFileSystem() override;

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
    std::string path;
    std::uint64_t device = 0;
    Access access = Access::read;
    bool keyboard = false;
    bool fresh = false;
    // A fresh file given another file's permission bits, still under its
    // own name: what a failure leaves behind.
    bool given_attributes = false;
    bool under_own_name = true;
  };

  Result<Handle> open_fresh(std::string_view name, Access access);
  // The letter-case search for a name that is not where the index or the
  // name as written put it.
  Result<Handle> open_searched(const std::string& path, Access access, Opening opening);
  Result<Handle> open_on_disk(const std::string& path, Access access, bool create);
  // What a file opened to be read and written back must not be.
  Outcome refuse_unsafe_to_write_back(Handle handle, const struct stat& status);
  Outcome check_held(const std::string& path, Handle held);
  // The swap moves the fresh file out of its name, or back into it.
  void note_moved(const std::string& from, Handle held, bool swapped);
  int close_on_disk(Handle handle);
  // A file written through a read-write handle: its file system is flushed at the end.
  void note_written(Handle handle);
  Result<std::size_t> written_by(Handle handle, ssize_t n);

  std::map<Handle, OpenFile> open_files_;
  // One written file for each file system that holds files written through a
  // read-write handle: its file system is flushed through it.
  std::map<std::uint64_t, std::string> written_file_systems_;
  PseudoFileSystems pseudo_file_systems_;
  // The directories that the letter-case search of received files and of
  // the log looked into. The temporary log's checks, its creation and the
  // requests that replace the log search afresh.
  LetterCaseIndex letter_case_index_{*this};
};

}  // namespace quillmar
