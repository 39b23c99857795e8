#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/outcome.h"

namespace quillmar {

using Handle = int;

// Which file a name or a handle reaches: the same device and node are the same file.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t node = 0;

  friend bool operator==(const FileId&, const FileId&) = default;
};

enum class Access { read, write, append, read_write };

inline bool writes(Access access) {
  return access != Access::read;
}

// What an open does with the file that the path names, or with its absence.
enum class Opening {
  existing,         // the file must exist
  existing_or_new,  // a missing file is created empty
  // A new file of this run's own, which no other program may take over.
  // What lies under the name already, in any letter case, is looked at
  // first: one that another run holds is a sharing violation; a read-only
  // file, a directory, anything but an ordinary file, or a link of either
  // kind is access denied; any other file, left by a run that stopped, is
  // removed without being opened for writing. Then the file is created,
  // readable by its owner alone, with ordinary attributes, and held by this
  // run until it is removed or the program ends. Closed while it still lies
  // under its name after copy_attributes gave it another file's bits (left
  // behind by a failure), it is made readable by its owner alone again.
  fresh,
};

// The longest name an open keeps; a longer temporary name is refused.
constexpr std::size_t kLongestName = 255;

// Whether a swap of two files took place, or the file system cannot swap.
enum class Swap { swapped, not_supported };

enum class Device { keyboard, screen, null, printer1, printer2, printer3, serial1, serial2 };

// The file system the program was made for: names are matched without regard
// to letter case, only ordinary files are opened, a read-only file can only be
// read, and a file written through a handle takes the current date.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Before anything is opened: where files have owners, the run does the
  // work of the owner of the file that path leads to, the log, with that
  // owner's rights, for good (see platform/posix/acting_user.h). A run
  // started by another user is refused; so is a log that others could use
  // to steer it. From here on a temporary log takes the log's owner and
  // group when it is made, and a journal made new the log's permission
  // bits. Where files have no owners, nothing is done.
  virtual Outcome act_for_owner_of(std::string_view path) = 0;

  virtual Result<Handle> open(std::string_view path, Access access, Opening opening) = 0;
  // The keyboard, the printer ports and the serial ports. The screen and the
  // null device need no handle.
  virtual Result<Handle> open_device(Device device, Access access) = 0;
  // Gives the number of bytes read: fewer than asked at the physical end.
  virtual Result<std::size_t> read(Handle handle, char* into, std::size_t count) = 0;
  // Gives the number of bytes written: fewer than asked when the medium is full.
  virtual Result<std::size_t> write(Handle handle, std::string_view bytes) = 0;
  // The same at a byte offset from the start of the file, which leaves no
  // position of its own behind: the caller keeps the position.
  virtual Result<std::size_t> read_at(Handle handle, std::uint64_t offset, char* into,
                                      std::size_t count) = 0;
  virtual Result<std::size_t> write_at(Handle handle, std::uint64_t offset,
                                       std::string_view bytes) = 0;
  // An empty file takes the current date, as a written file does: it is
  // cut to the length it has. A file that is no longer empty is left alone.
  virtual Outcome stamp_empty_file(Handle handle) = 0;
  virtual Outcome close(Handle handle) = 0;
  // Whether the system takes the path for a device of its own, whatever
  // lies on disk: no file to read or write. None does by default.
  virtual bool names_system_device(std::string_view) { return false; }

  // What was written through the handle is on stable storage.
  virtual Outcome flush(Handle handle) = 0;
  // The dates of every file written through a read-write handle are on stable storage.
  virtual Outcome flush_written_files() = 0;
  // The entry that names path in its directory is on stable storage.
  virtual Outcome flush_directory_of(std::string_view path) = 0;

  virtual Result<FileId> identity(Handle handle) = 0;
  // The file that path names, following symbolic links.
  virtual Result<FileId> identity(std::string_view path) = 0;
  virtual Result<std::uint64_t> length(Handle handle) = 0;
  // True when another program holds the file open; false where that cannot be told.
  virtual Result<bool> held_elsewhere(Handle handle) = 0;
  // Holds the open file against other runs of this program, as a fresh file
  // is held, until it is removed or the program ends: a sharing violation
  // when another run holds it already.
  virtual Outcome hold(Handle handle) = 0;

  // Gives `to` the permission bits of `from`, and its owner and group where the
  // process may change them.
  virtual Outcome copy_attributes(Handle from, Handle to) = 0;
  // What deleting the ordinary file at path would refuse, without deleting it.
  virtual Outcome check_removable(std::string_view path) = 0;
  // The requests by name below act on a file that the run holds open
  // through `held`: when the name no longer gives that file (another program
  // removed or replaced it), they refuse with a sharing violation and change
  // nothing.
  //
  // Puts the file at `from` in the place of the file that `to` names, in one
  // step. A symbolic link at `to` stays a link; the file it points to is replaced.
  virtual Outcome replace(std::string_view to, std::string_view from, Handle held) = 0;
  // Swaps the files at `to` and `from` in one step, following a link at `to`
  // as replace does; not_supported, changing nothing, where the file system
  // cannot swap two files.
  virtual Result<Swap> exchange(std::string_view to, std::string_view from, Handle held) = 0;
  virtual Outcome remove(std::string_view path, Handle held) = 0;

  // Hands `each` the name of every entry of the directory, in no particular
  // order ("." and ".." among them where the file system has them). The
  // directory is named as this file system spells it, with "/" between
  // directories and no letter case matched; "" is the current directory.
  // A directory that is missing, or a file, is path_not_found; one that
  // cannot be read fails as a read does.
  virtual Outcome list_directory(std::string_view directory,
                                 const std::function<void(std::string_view)>& each) = 0;
};

}  // namespace quillmar
