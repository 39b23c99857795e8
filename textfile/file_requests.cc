// What the open-file table asks of the file system about whole files, by
// file number and by name: the rewrite pass's one door to the files.
#include "failure/stop.h"
#include "textfile/device_name.h"
#include "textfile/open_file_entry.h"
#include "textfile/open_file_table.h"

namespace quillmar {

void OpenFileTable::act_for_owner_of(std::string_view name, Step step) {
  // A device name is settled here, without asking the file system.
  if (device_named(name)) return;
  check(fs_.act_for_owner_of(name), step);
}

// Gives nothing for a device, and each caller turns that into its own neutral answer or, in
// held_handle, into a stop. An entry that never got a handle gives nothing too.
std::optional<Handle> OpenFileTable::disk_handle(FileNumber number, Step step) {
  Entry& found = entry(number, step);
  if (found.device) return std::nullopt;
  return found.handle;
}

Handle OpenFileTable::held_handle(FileNumber number, Step step) {
  std::optional<Handle> handle = disk_handle(number, step);
  if (!handle) stop_with_error(Error::device_used_wrongly, step);  // a device is held by nobody
  return *handle;
}

std::optional<FileId> OpenFileTable::identity(FileNumber number, Step step) {
  std::optional<Handle> handle = disk_handle(number, step);
  if (!handle) return std::nullopt;
  return checked(fs_.identity(*handle), step);
}

std::uint64_t OpenFileTable::length(FileNumber number, Step step) {
  std::optional<Handle> handle = disk_handle(number, step);
  // A device counts as empty: its length is 0, with no request made.
  return handle ? checked(fs_.length(*handle), step) : 0;
}

bool OpenFileTable::held_elsewhere(FileNumber number, Step step) {
  std::optional<Handle> handle = disk_handle(number, step);
  return handle && checked(fs_.held_elsewhere(*handle), step);
}

void OpenFileTable::hold(FileNumber number, Step step) {
  if (std::optional<Handle> handle = disk_handle(number, step)) check(fs_.hold(*handle), step);
}

void OpenFileTable::flush(FileNumber number, Step step) {
  if (std::optional<Handle> handle = disk_handle(number, step)) check(fs_.flush(*handle), step);
}

void OpenFileTable::copy_attributes(FileNumber from, FileNumber to, Step step) {
  std::optional<Handle> source = disk_handle(from, step);
  std::optional<Handle> target = disk_handle(to, step);
  // Both sides must be on disk; with a device on either side the call does nothing.
  if (source && target) check(fs_.copy_attributes(*source, *target), step);
}

std::optional<FileId> OpenFileTable::identity(std::string_view name, Step step) {
  Result<FileId> named = fs_.identity(name);
  // A name that names nothing is an ordinary answer here, not a failure; other failed outcomes go
  // through checked with the step.
  if (names_nothing(named.outcome)) return std::nullopt;
  return checked(named, step);
}

void OpenFileTable::check_removable(std::string_view name, Step step) {
  check(fs_.check_removable(name), step);
}

bool OpenFileTable::swap(std::string_view to, std::string_view from, FileNumber held, Step step) {
  // The argument is evaluated before the request, so a device under `held` stops the program
  // before either name is touched. The same order holds in replace and remove.
  Result<Swap> swapped = fs_.exchange(to, from, held_handle(held, step));
  // False means the request itself succeeded but answered something other than swapped; a failed
  // outcome does not come back as false.
  return checked(swapped, step) == Swap::swapped;
}

void OpenFileTable::replace(std::string_view to, std::string_view from, FileNumber held,
                            Step step) {
  check(fs_.replace(to, from, held_handle(held, step)), step);
}

void OpenFileTable::remove(std::string_view name, FileNumber held, Step step) {
  check(fs_.remove(name, held_handle(held, step)), step);
}

void OpenFileTable::flush_directory_of(std::string_view name, Step step) {
  check(fs_.flush_directory_of(name), step);
}

void OpenFileTable::flush_written_files(Step step) {
  check(fs_.flush_written_files(), step);
}

}  // namespace quillmar
