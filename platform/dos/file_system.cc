#include "platform/dos/file_system.h"

#include <utility>

#include "platform/dos/fresh_file.h"
#include "platform/dos/names.h"
#include "platform/dos/requests.h"

namespace quillmar {

namespace {

constexpr std::uint64_t kLargestOffset = 0xFFFFFFFF;  // DOS counts positions in 32 bits
// A delete and a rename look among the ordinary files alone.
constexpr unsigned kNotOrdinary =
    attribute::directory | attribute::volume_label | attribute::hidden | attribute::system;
constexpr unsigned kEveryEntry = attribute::hidden | attribute::system | attribute::directory;
// What the run's copy takes of the log's attributes: never read-only, since
// a read-only log is never replaced.
constexpr unsigned kKept = attribute::hidden | attribute::system | attribute::archive;

DosAccess dos_access(Access access) {
  switch (access) {
    case Access::read:
      return DosAccess::read;
    case Access::write:
    case Access::append:
      return DosAccess::write;
    case Access::read_write:
      break;
  }
  return DosAccess::read_write;
}

Result<int> open_by(const char* name, Access access, Opening opening) {
  switch (opening) {
    case Opening::existing:
      return dos_open(name, dos_access(access));
    case Opening::existing_or_new: {
      Result<int> opened = dos_open(name, dos_access(access));
      if (opened.outcome == refused(Refusal::file_not_found)) return dos_create(name);
      return opened;
    }
    case Opening::fresh:
      break;
  }
  Outcome made_way = make_way_for_new_file(name);
  if (!made_way.ok()) return {-1, made_way};
  return dos_create_new(name);
}

// Only ordinary files are opened: DOS opens a device under its name in any
// directory. (A directory it refuses to open itself, as access denied.)
Outcome check_ordinary(int dos_handle) {
  Result<unsigned> information = dos_device_information(dos_handle);
  if (!information.ok()) return information.outcome;
  if (information.value & kIsDevice)
    return refused(Refusal::access_denied, Detail::not_ordinary_file);
  return {};
}

const char* device_file(Device device) {
  switch (device) {
    case Device::keyboard:
      return "CON";
    case Device::printer1:
      return "LPT1";
    case Device::printer2:
      return "LPT2";
    case Device::printer3:
      return "LPT3";
    case Device::serial1:
      return "COM1";
    case Device::serial2:
      return "COM2";
    case Device::screen:
    case Device::null:
      break;
  }
  return nullptr;
}

Result<std::size_t> not_open() {
  return {0, refused(Refusal::invalid_handle)};
}

}  // namespace

DosFileSystem::~DosFileSystem() {
  for (const OpenFile& file : open_files_)
    if (file.in_use && file.dos_handle >= 0) (void)dos_close(file.dos_handle);
}

DosFileSystem::OpenFile* DosFileSystem::find(Handle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= open_files_.size()) return nullptr;
  OpenFile& file = open_files_[static_cast<std::size_t>(handle)];
  return file.in_use ? &file : nullptr;
}

Result<Handle> DosFileSystem::keep(int dos_handle, Access access, const char* name) {
  for (OpenFile& file : open_files_) {
    if (file.in_use) continue;
    file = OpenFile{true, dos_handle, access, name, -1};
    return {static_cast<Handle>(&file - open_files_.data()), {}};
  }
  (void)dos_close(dos_handle);
  return {-1, refused(Refusal::too_many_open_files)};
}

Result<Handle> DosFileSystem::open(std::string_view path, Access access, Opening opening) {
  DosName name = dos_open_name(path);
  if (!name.ok()) return {-1, name.outcome};
  Result<int> opened = open_by(name.text, access, opening);
  if (!opened.ok()) return {-1, opened.outcome};
  Outcome checked = check_ordinary(opened.value);
  if (!checked.ok()) {
    (void)dos_close(opened.value);
    return {-1, checked};
  }
  return keep(opened.value, access, name.text);
}

Result<Handle> DosFileSystem::open_device(Device device, Access access) {
  const char* name = device_file(device);
  if (!name) return {-1, refused(Refusal::invalid_function)};
  Result<int> opened = dos_open(name, dos_access(access));
  if (!opened.ok()) return {-1, opened.outcome};
  return keep(opened.value, access, name);
}

Result<std::size_t> DosFileSystem::read(Handle handle, char* into, std::size_t count) {
  OpenFile* file = find(handle);
  if (!file) return not_open();
  return dos_read(file->dos_handle, into, count);
}

// An append goes to the end of the file as it stands then.
Result<std::size_t> DosFileSystem::write(Handle handle, std::string_view bytes) {
  OpenFile* file = find(handle);
  if (!file) return not_open();
  if (file->access == Access::append) {
    Result<std::uint32_t> end = dos_seek(file->dos_handle, From::end, 0);
    if (!end.ok()) return {0, end.outcome};
  }
  return dos_write(file->dos_handle, bytes);
}

Result<std::size_t> DosFileSystem::read_at(Handle handle, std::uint64_t offset, char* into,
                                           std::size_t count) {
  OpenFile* file = find(handle);
  if (!file) return not_open();
  if (offset > kLargestOffset) return {0, {}};  // past any end DOS has
  Result<std::uint32_t> at =
      dos_seek(file->dos_handle, From::start, static_cast<std::uint32_t>(offset));
  if (!at.ok()) return {0, at.outcome};
  return dos_read(file->dos_handle, into, count);
}

Result<std::size_t> DosFileSystem::write_at(Handle handle, std::uint64_t offset,
                                            std::string_view bytes) {
  OpenFile* file = find(handle);
  if (!file) return not_open();
  if (offset > kLargestOffset) return {0, {}};  // no room there: a full medium
  Result<std::uint32_t> at =
      dos_seek(file->dos_handle, From::start, static_cast<std::uint32_t>(offset));
  if (!at.ok()) return {0, at.outcome};
  return dos_write(file->dos_handle, bytes);
}

// A write of no bytes is DOS's own cut at the position; at the end of the
// file it changes no byte, and the file takes the current date as it is
// closed, as a written file does.
Outcome DosFileSystem::stamp_empty_file(Handle handle) {
  Result<std::uint64_t> size = length(handle);
  if (!size.ok()) return size.outcome;
  if (size.value != 0) return {};
  int dos_handle = find(handle)->dos_handle;
  Result<std::uint32_t> start = dos_seek(dos_handle, From::start, 0);
  if (!start.ok()) return start.outcome;
  return dos_cut_at_position(dos_handle);
}

// The run's own file that is still under its name when it is closed takes
// ordinary attributes again.
Outcome DosFileSystem::close(Handle handle) {
  OpenFile* file = find(handle);
  if (!file) return refused(Refusal::invalid_handle);
  file->in_use = false;
  if (file->dos_handle < 0) return {};
  Outcome closed = dos_close(file->dos_handle);
  if (file->given_attributes >= 0) {
    Outcome made_plain = dos_set_attributes(file->name.c_str(), 0);
    if (closed.ok()) closed = made_plain;
  }
  return closed;
}

bool DosFileSystem::names_system_device(std::string_view path) {
  DosName name = dos_open_name(path);
  return name.ok() && names_dos_device(name.text);
}

Outcome DosFileSystem::flush(Handle handle) {
  OpenFile* file = find(handle);
  if (!file) return refused(Refusal::invalid_handle);
  return dos_commit(file->dos_handle);
}

// A received file's new date went into DOS's buffers as it was closed.
Outcome DosFileSystem::flush_written_files() {
  return dos_write_buffers();
}

// The entry went into DOS's buffers with the request that changed it.
Outcome DosFileSystem::flush_directory_of(std::string_view) {
  return dos_write_buffers();
}

Result<FileId> DosFileSystem::identity(Handle handle) {
  OpenFile* file = find(handle);
  if (!file) return {{}, refused(Refusal::invalid_handle)};
  return identity_of_name(file->name.c_str());
}

Result<FileId> DosFileSystem::identity(std::string_view path) {
  DosName name = dos_open_name(path);
  if (!name.ok()) return {{}, name.outcome};
  return identity_of_existing(name.text);
}

Result<FileId> DosFileSystem::identity_of_existing(const char* name) {
  Result<unsigned> attributes = dos_attributes(name);
  if (!attributes.ok()) return {{}, attributes.outcome};
  return identity_of_name(name);
}

// DOS has no node numbers: a file is known by its canonical name, which
// gives every name of it the same identity, in any letter case, relative or
// full, by a drive that SUBST or JOIN made, and with "." and "..": the node
// is that name's hash, the device its drive's; an open file's is that of
// the name it was opened by, asked when it is wanted. Two files are the same
// while they have the same name: DOS runs nothing else that could rename one
// of them meanwhile.
Result<FileId> DosFileSystem::identity_of_name(const char* name) {
  char canonical[kCanonicalSpace] = {};
  Outcome found = dos_canonical_name(name, canonical);
  if (!found.ok()) return {{}, found};
  canonical[kCanonicalSpace - 1] = '\0';
  std::string_view full(canonical);
  return {FileId{name_hash(drive_of(full)), name_hash(full)}, {}};
}

// The length from a seek to the end, and the position put back.
Result<std::uint64_t> DosFileSystem::length(Handle handle) {
  OpenFile* file = find(handle);
  if (!file) return {0, refused(Refusal::invalid_handle)};
  Result<std::uint32_t> position = dos_seek(file->dos_handle, From::position, 0);
  if (!position.ok()) return {0, position.outcome};
  Result<std::uint32_t> end = dos_seek(file->dos_handle, From::end, 0);
  if (!end.ok()) return {0, end.outcome};
  Result<std::uint32_t> back = dos_seek(file->dos_handle, From::start, position.value);
  if (!back.ok()) return {0, back.outcome};
  return {end.value, {}};
}

// DOS runs one program at a time; a multitasker's other programs are not
// seen without SHARE, and under SHARE another program's open in
// compatibility mode, as this program's are, is refused while it runs.
Result<bool> DosFileSystem::held_elsewhere(Handle) {
  return {false, {}};
}

// Nothing to hold, for the same reason: no other run goes on meanwhile.
Outcome DosFileSystem::hold(Handle) {
  return {};
}

Outcome DosFileSystem::copy_attributes(Handle from, Handle to) {
  OpenFile* log = find(from);
  OpenFile* copy = find(to);
  if (!log || !copy) return refused(Refusal::invalid_handle);
  Result<unsigned> attributes = dos_attributes(log->name.c_str());
  if (!attributes.ok()) return attributes.outcome;
  unsigned kept = attributes.value & kKept;
  Outcome given = dos_set_attributes(copy->name.c_str(), kept);
  if (given.ok()) copy->given_attributes = static_cast<int>(kept);
  return given;
}

Outcome DosFileSystem::check_removable(std::string_view path) {
  DosName name = dos_path(path);
  if (!name.ok()) return name.outcome;
  Result<unsigned> attributes = dos_attributes(name.text);
  if (!attributes.ok()) return attributes.outcome;
  if (attributes.value & kNotOrdinary) return refused(Refusal::file_not_found);
  return refuse_read_only(name.text, attributes.value);
}

Outcome DosFileSystem::names_held_file(const char* name, const OpenFile& held) {
  Result<FileId> named = identity_of_existing(name);
  if (!named.ok()) return named.outcome;
  Result<FileId> own = identity_of_name(held.name.c_str());
  if (!own.ok()) return own.outcome;
  if (named.value != own.value)
    return refused(Refusal::sharing_violation, Detail::replaced_meanwhile);
  return {};
}

// DOS writes a file's entry as the file is closed, where the file was when
// it was opened: the file is closed before its name changes or goes, and
// given again what copy_attributes gave it.
Outcome DosFileSystem::let_go_of(OpenFile& file) {
  int dos_handle = std::exchange(file.dos_handle, -1);
  Outcome closed = dos_close(dos_handle);
  if (!closed.ok() || file.given_attributes < 0) return closed;
  return dos_set_attributes(file.name.c_str(),
                            static_cast<unsigned>(std::exchange(file.given_attributes, -1)));
}

// DOS renames over no file: the copy, committed, takes the log's name once
// the log is deleted. A stop between the two leaves no file under the log's
// name and the complete copy under the temporary name.
Outcome DosFileSystem::replace(std::string_view to, std::string_view from, Handle held) {
  DosName log = dos_path(to);
  DosName copy = dos_path(from);
  if (!log.ok()) return log.outcome;
  if (!copy.ok()) return copy.outcome;
  OpenFile* file = find(held);
  if (!file || file->dos_handle < 0) return refused(Refusal::invalid_handle);
  if (Outcome named = names_held_file(copy.text, *file); !named.ok()) return named;
  if (Outcome committed = dos_commit(file->dos_handle); !committed.ok()) return committed;
  if (Outcome closed = let_go_of(*file); !closed.ok()) return closed;
  if (Outcome deleted = dos_delete(log.text); !deleted.ok()) return deleted;
  return dos_rename(copy.text, log.text);
}

Result<Swap> DosFileSystem::exchange(std::string_view, std::string_view, Handle) {
  return {Swap::not_supported, {}};  // DOS cannot swap two files
}

// The pass asks this of its own copy alone, when the log needs no replacing.
Outcome DosFileSystem::remove(std::string_view path, Handle held) {
  DosName name = dos_path(path);
  if (!name.ok()) return name.outcome;
  OpenFile* file = find(held);
  if (!file || file->dos_handle < 0) return refused(Refusal::invalid_handle);
  if (Outcome named = names_held_file(name.text, *file); !named.ok()) return named;
  if (Outcome closed = let_go_of(*file); !closed.ok()) return closed;
  return dos_delete(name.text);
}

// DOS matches names without regard to letter case itself, so the pass
// never asks this on DOS.
Outcome DosFileSystem::list_directory(std::string_view directory,
                                      const std::function<void(std::string_view)>& each) {
  DosName name = dos_path(directory);
  if (!name.ok()) return name.outcome;
  Outcome found = dos_find_first(every_entry_of(name).text, kEveryEntry);
  if (found == refused(Refusal::file_not_found) || found == refused(Refusal::no_more_files))
    return {};  // nothing in it
  while (found.ok()) {
    each(dos_found_name());
    found = dos_find_next();
  }
  return found == refused(Refusal::no_more_files) ? Outcome{} : found;
}

}  // namespace quillmar
