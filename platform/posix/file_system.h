#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/letter_case_index.h"
#include "platform/posix/pseudo_file_system.h"
#include "platform/posix/walk.h"

namespace quillmar {

// The real file system, made to behave as the one the program was written
// for: "/" and "\" separate directories, names are matched without regard to
// letter case, blanks at the end of a name are ignored, only regular files are
// opened, and a file without its owner-write bit is read-only for every user.
// What it did not make itself may have been put there by someone else: the
// run acts with the log owner's rights, follows only links that root or that
// user made in directories no one else may write, makes the temporary log a
// new file of its own, and opens for data nothing but ordinary files that
// hold bytes and no privileges. Every name is followed once; later requests
// about the log, the journal and the temporary log act through the handle
// of the directory that was found then.
class PosixFileSystem : public FileSystem {
 public:
  ~PosixFileSystem() override;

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
    std::uint64_t device = 0;
    Access access = Access::read;
    bool keyboard = false;
    bool fresh = false;
    // A fresh file given another file's permission bits, still under its
    // own name: what a failure leaves behind.
    bool given_attributes = false;
    bool under_own_name = true;
  };

  // Where a name leads, its directories listed through list_directory: the
  // place of the last walk, until the next.
  Place& walked(std::string_view name, Last last = Last::followed);
  // Where a name the run acts on again leads: followed once and kept.
  Place& place_of(std::string_view name);
  Place& walk_again(std::string_view name, Last last = Last::followed);
  Result<Handle> open_fresh(Place& place, Access access);
  Result<Handle> open_found(const Place& place, Access access);
  // The kernel's directory of the process's descriptors, a path-only
  // handle; -1 where the system has none.
  Result<Handle> descriptor_directory();
  Result<Handle> create(Place& place, Access access);
  // What the run may not act on, judged before a byte of it is opened.
  Outcome refuse_untrusted(const Place& place, Access access);
  Outcome refuse_unsafe_to_write_back(const Place& place);
  // Whether the run may replace the log by the copy in `place`.
  Outcome refuse_unswappable(const Place& place);
  Outcome give_log_owner(Handle made);
  Outcome give_log_mode(Handle made);
  Result<Handle> added(Handle handle, const struct stat& status, Access access);
  // The entry of a place as it is now: whether it still gives `held`.
  Outcome held_under(const Place& place, Handle held);
  Outcome rename_over(std::string_view to, const Place& from, unsigned flags);
  // The swap moves the fresh file out of its name, or back into it.
  void note_moved(Handle held, bool swapped);
  int close_on_disk(Handle handle);
  // A file written through a read-write handle: its file system is flushed at the end.
  void note_written(Handle handle);
  Result<std::size_t> written_by(Handle handle, ssize_t n);

  void note_open(Handle handle, const OpenFile& file);

  std::map<Handle, OpenFile> open_files_;
  std::map<Handle, OpenFile>::node_type spare_open_file_;  // the room of the last file closed
  Descriptor descriptor_directory_;
  bool no_descriptor_directory_ = false;  // /proc missing, or not the kernel's
  // For each file system that holds files written through a read-write
  // handle, a handle of one of them, kept to flush that file system.
  std::map<std::uint64_t, Descriptor> written_file_systems_;
  // A written file whose handle could not be kept: every file system is
  // flushed instead.
  bool flush_every_file_system_ = false;
  // Lends its directories to the places below: it goes after them.
  Walks walks_;
  Place walked_;
  // The names the run acts on again: the log, the journal, the temporary log.
  std::map<std::string, Place, std::less<>> places_;
  // The log, as the run took on its owner's rights: its name, a key of
  // places_, and its status then.
  struct RunLog {
    std::string name;
    struct stat status;
  };
  std::optional<RunLog> log_;
  // The directory the walk lists at the moment: list_directory lists it
  // through the walk's handle rather than by its name.
  Handle listing_through_ = -1;
  std::string listing_path_;
  PseudoFileSystems pseudo_file_systems_;
  // The directories that the letter-case search looked into.
  LetterCaseIndex letter_case_index_{*this};
};

}  // namespace quillmar
