#include "platform/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/letter_case.h"
#include "platform/win32_errors.h"
#include "platform/win32_temporary_file.h"

namespace quillmar {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShareAllButWriting = FILE_SHARE_READ | FILE_SHARE_DELETE;
constexpr DWORD kLargestRequest = 1u << 30;

Outcome last_error() {
  return outcome_of_win32_error(GetLastError());
}

bool writes(Access access) {
  return access != Access::read;
}

DWORD data_rights(Access access) {
  switch (access) {
    case Access::read:
      return GENERIC_READ;
    case Access::write:
    case Access::append:
      return GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    case Access::read_write:
      return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

// The run's own new file is renamed over the log through its handle.
DWORD rights(Access access, Opening opening) {
  return data_rights(access) | (opening == Opening::fresh ? DELETE : 0);
}

// No other program may open the run's own new file while the run holds it.
DWORD share_mode(Opening opening) {
  return opening == Opening::fresh ? 0 : kShareAll;
}

DWORD disposition(Opening opening) {
  switch (opening) {
    case Opening::existing:
      return OPEN_EXISTING;
    case Opening::existing_or_new:
      return OPEN_ALWAYS;
    case Opening::fresh:
      break;
  }
  return CREATE_NEW;
}

// The name as every request hands it to the file system: letters in
// capitals. A longer name than an open keeps is refused, never cut: the cut
// name is another file, perhaps the log itself. So is a name that the
// request would cut at a NUL byte.
Result<std::string> prepared_name(std::string_view name) {
  if (name.size() > kLongestName || name.find('\0') != std::string_view::npos)
    return {{}, refused(Refusal::name_not_acceptable)};
  return {in_capitals(name), {}};
}

std::string full_path(const std::string& name) {
  char buffer[MAX_PATH * 4];
  DWORD length = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
  if (length == 0 || length >= sizeof buffer) return name;
  return std::string(buffer, length);
}

// Only ordinary disk files are opened, and the read-only attribute refuses
// writing to everybody, whatever rights the account has.
Outcome check_opened(HANDLE file, Access access) {
  if (GetFileType(file) != FILE_TYPE_DISK) return refused(Refusal::access_denied);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return last_error();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return refused(Refusal::access_denied);
  if (writes(access) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
    return refused(Refusal::access_denied);
  return {};
}

Outcome start_at(HANDLE file, Access access) {
  if (access != Access::append) return {};
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file, zero, nullptr, FILE_END)) return last_error();
  return {};
}

Result<FileId> identity_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return {{}, last_error()};
  std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return {FileId{info.dwVolumeSerialNumber, index}, {}};
}

// An open for the attributes alone, which even a file held with share mode
// none allows.
Result<FileId> identity_of_name(const std::string& name) {
  HANDLE file = CreateFileA(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {{}, last_error()};
  Result<FileId> id = identity_of(file);
  CloseHandle(file);
  return id;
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

// The full path of an existing file with its last component as the
// directory spells it, so that replacing it keeps the name's letter case.
std::string spelled_on_disk(const std::string& name) {
  std::string path = full_path(name);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  std::size_t last = path.find_last_of("\\/");
  return path.substr(0, last == std::string::npos ? 0 : last + 1) + found.cFileName;
}

}  // namespace

Win32FileSystem::~Win32FileSystem() {
  for (const auto& [handle, file] : open_files_) CloseHandle(file.system_handle);
  let_go_of_last_look();
}

void Win32FileSystem::let_go_of_last_look() {
  if (last_look_.handle) CloseHandle(last_look_.handle);
  last_look_ = {};
}

Result<Handle> Win32FileSystem::keep(void* system_handle, Access access) {
  Handle handle = next_handle_++;
  open_files_[handle] = OpenFile{system_handle, access, false, std::nullopt};
  return {handle, {}};
}

void* Win32FileSystem::system_handle(Handle handle) const {
  auto file = open_files_.find(handle);
  return file == open_files_.end() ? INVALID_HANDLE_VALUE : file->second.system_handle;
}

Result<Handle> Win32FileSystem::open(std::string_view name, Access access, Opening opening) {
  Result<std::string> prepared = prepared_name(name);
  if (!prepared.ok()) return {-1, prepared.outcome};
  if (opening == Opening::fresh) {
    Outcome made_way = make_way_for_new_file(prepared.value);
    if (!made_way.ok()) return {-1, made_way};
  }
  // The new file has ordinary attributes, whatever lay under the name
  // before, and the permissions that its directory hands down; its share
  // mode keeps every other program out while the run holds it.
  HANDLE file = CreateFileA(prepared.value.c_str(), rights(access, opening), share_mode(opening),
                            nullptr, disposition(opening), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {-1, last_error()};
  Outcome checked = check_opened(file, access);
  if (checked.ok()) checked = start_at(file, access);
  if (!checked.ok()) {
    CloseHandle(file);
    return {-1, checked};
  }
  return keep(file, access);
}

Result<Handle> Win32FileSystem::open_device(Device device, Access access) {
  const char* name = device_file(device);
  if (!name) return {-1, refused(Refusal::invalid_function)};
  HANDLE file = CreateFileA(name, data_rights(access), FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return {-1, failed(MediumFailure::unit_not_recognised)};  // no such port on this machine
    return {-1, outcome_of_win32_error(error)};
  }
  return keep(file, access);
}

Result<std::size_t> Win32FileSystem::read(Handle handle, char* into, std::size_t count) {
  DWORD done = 0;
  DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, kLargestRequest));
  if (!ReadFile(system_handle(handle), into, asked, &done, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {0, {}};
    return {0, outcome_of_win32_error(error)};
  }
  return {done, {}};
}

namespace {

// On a handle opened without FILE_FLAG_OVERLAPPED the offset is where the
// request reads or writes; the handle's own position, which the byte mode
// does not use, moves with it.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Writes in pieces the system takes, at the offset when there is one, else
// at the handle's position. A full medium ends the write short.
Result<std::size_t> write_pieces(HANDLE system_handle, std::string_view bytes,
                                 std::optional<std::uint64_t> offset) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    OVERLAPPED at = at_offset(offset.value_or(0) + total);
    DWORD done = 0;
    DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - total, kLargestRequest));
    BOOL wrote =
        WriteFile(system_handle, bytes.data() + total, asked, &done, offset ? &at : nullptr);
    total += done;
    if (!wrote) {
      DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) break;  // a full medium
      return {total, outcome_of_win32_error(error)};
    }
    if (done < asked) break;
  }
  return {total, {}};
}

}  // namespace

Result<std::size_t> Win32FileSystem::write(Handle handle, std::string_view bytes) {
  return write_through(handle, bytes, std::nullopt);
}

Result<std::size_t> Win32FileSystem::read_at(Handle handle, std::uint64_t offset, char* into,
                                             std::size_t count) {
  OVERLAPPED at = at_offset(offset);
  DWORD done = 0;
  DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, kLargestRequest));
  if (!ReadFile(system_handle(handle), into, asked, &done, &at)) {
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return {0, {}};  // at or past the end
    return {0, outcome_of_win32_error(error)};
  }
  return {done, {}};
}

Result<std::size_t> Win32FileSystem::write_at(Handle handle, std::uint64_t offset,
                                              std::string_view bytes) {
  return write_through(handle, bytes, offset);
}

// A zero-byte write renews no date; setting the end of the file where it
// already is does, as a write does. The length is asked right before.
Outcome Win32FileSystem::stamp_empty_file(Handle handle) {
  auto file = open_files_.find(handle);
  if (file == open_files_.end()) return refused(Refusal::invalid_handle);
  HANDLE system = file->second.system_handle;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(system, &size)) return last_error();
  if (size.QuadPart != 0) return {};
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(system, start, nullptr, FILE_BEGIN) || !SetEndOfFile(system))
    return last_error();
  file->second.written = true;  // flushed as it is closed, as a written file is
  return {};
}

Result<std::size_t> Win32FileSystem::write_through(Handle handle, std::string_view bytes,
                                                   std::optional<std::uint64_t> offset) {
  auto file = open_files_.find(handle);
  if (file == open_files_.end()) return {0, refused(Refusal::invalid_handle)};
  Result<std::size_t> written = write_pieces(file->second.system_handle, bytes, offset);
  if (written.ok()) file->second.written = true;
  return written;
}

Outcome Win32FileSystem::close(Handle handle) {
  auto file = open_files_.find(handle);
  if (file == open_files_.end()) return refused(Refusal::invalid_handle);
  OpenFile closing = file->second;
  open_files_.erase(file);
  // A received file's new date is on stable storage before its line is
  // marked: Windows has no call that flushes a whole file system for a
  // process without administrator rights.
  Outcome flushed;
  if (closing.access == Access::read_write && closing.written &&
      !FlushFileBuffers(closing.system_handle))
    flushed = last_error();
  if (!CloseHandle(closing.system_handle)) return last_error();
  return flushed;
}

Outcome Win32FileSystem::flush(Handle handle) {
  if (!FlushFileBuffers(system_handle(handle))) return last_error();
  return {};
}

Outcome Win32FileSystem::flush_written_files() {
  return {};  // each was flushed as it was closed
}

Outcome Win32FileSystem::flush_directory_of(std::string_view) {
  return {};  // NTFS keeps its directories in its own journal
}

Result<FileId> Win32FileSystem::identity(Handle handle) {
  return identity_of(system_handle(handle));
}

Result<FileId> Win32FileSystem::identity(std::string_view name) {
  Result<std::string> prepared = prepared_name(name);
  if (!prepared.ok()) return {{}, prepared.outcome};
  return identity_of_name(prepared.value);
}

Result<std::uint64_t> Win32FileSystem::length(Handle handle) {
  auto file = open_files_.find(handle);
  if (file == open_files_.end()) return {0, refused(Refusal::invalid_handle)};
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file->second.system_handle, &size)) return {0, last_error()};
  file->second.length_given = static_cast<std::uint64_t>(size.QuadPart);
  return {*file->second.length_given, {}};
}

// The file asked for once more, with writing denied to every other program:
// Windows refuses that while another program has it open for writing. This
// program's own handle only reads and shares everything, so it is no
// obstacle. The new handle stays open until the replace closes it right
// before the rename, so that no program starts writing in between.
Result<bool> Win32FileSystem::held_elsewhere(Handle handle) {
  auto file = open_files_.find(handle);
  if (file == open_files_.end()) return {false, refused(Refusal::invalid_handle)};
  let_go_of_last_look();
  HANDLE look = ReOpenFile(file->second.system_handle, GENERIC_READ, kShareAllButWriting, 0);
  if (look == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return {true, {}};
    return {false, outcome_of_win32_error(error)};
  }
  last_look_.handle = look;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(look, &size)) return {false, last_error()};
  last_look_.length = static_cast<std::uint64_t>(size.QuadPart);
  // A program that appended and let go since the length was asked held it
  // open in the meantime.
  std::optional<std::uint64_t> given = file->second.length_given;
  return {given && given != last_look_.length, {}};
}

// Nothing to hold: the log never lies under the temporary name, since
// Windows cannot swap and the copy is renamed over the log instead; the log
// is closed before that rename, which no file open elsewhere allows. The
// copy, which does lie there, is held by its share mode from its creation.
Outcome Win32FileSystem::hold(Handle) {
  return {};
}

// The copy is a new file of ordinary attributes; it gets the log's hidden,
// system and archive attributes, never read-only: a read-only log is never
// replaced.
Outcome Win32FileSystem::copy_attributes(Handle from, Handle to) {
  BY_HANDLE_FILE_INFORMATION log;
  if (!GetFileInformationByHandle(system_handle(from), &log)) return last_error();
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  FILE_BASIC_INFO basic{};  // dates of zero stay as they are
  basic.FileAttributes =
      (log.dwFileAttributes & kKept) ? (log.dwFileAttributes & kKept) : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(system_handle(to), FileBasicInfo, &basic, sizeof basic))
    return last_error();
  return {};
}

Outcome Win32FileSystem::check_removable(std::string_view name) {
  Result<std::string> prepared = prepared_name(name);
  if (!prepared.ok()) return prepared.outcome;
  DWORD attributes = GetFileAttributesA(prepared.value.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  // A delete looks among the ordinary files only.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
    return refused(Refusal::file_not_found);
  if (attributes & FILE_ATTRIBUTE_READONLY) return refused(Refusal::access_denied);
  return {};
}

// Another program that moved the held file away and put another under its
// name would have that one replace the log or be deleted.
Outcome Win32FileSystem::names_held_file(const std::string& name, Handle held) {
  Result<FileId> named = identity_of_name(name);
  if (!named.ok()) return named.outcome;
  Result<FileId> own = identity_of(system_handle(held));
  if (!own.ok()) return own.outcome;
  return named.value == own.value ? Outcome{} : refused(Refusal::sharing_violation);
}

// The name to rename the held copy to: the log's as it stands, whatever the
// argument's case.
Result<std::string> Win32FileSystem::replacement_target(std::string_view to, std::string_view from,
                                                        Handle held) {
  Result<std::string> replaced = prepared_name(to);
  Result<std::string> replacement = prepared_name(from);
  if (!replaced.ok()) return replaced;
  if (!replacement.ok()) return replacement;
  if (Outcome named = names_held_file(replacement.value, held); !named.ok()) return {{}, named};
  return {spelled_on_disk(replaced.value), {}};
}

// Through the run's own handle, so that no other program can slip another
// file in; MoveFileEx would open the copy anew by name, which its share mode
// refuses. One rename, so that the log is never missing (ReplaceFile may
// move the old file aside first). Everything else is done before the last
// look lets go of the log.
Outcome Win32FileSystem::replace(std::string_view to, std::string_view from, Handle held) {
  LastLook last_look = std::exchange(last_look_, {});
  Result<std::string> target = replacement_target(to, from, held);
  if (!target.ok()) {
    if (last_look.handle) CloseHandle(last_look.handle);
    return target.outcome;
  }
  return rename_over(system_handle(held), target.value, last_look);
}

Result<Swap> Win32FileSystem::exchange(std::string_view, std::string_view, Handle) {
  return {Swap::not_supported, {}};  // Windows cannot swap two files
}

// Only a swap leaves the old log under the temporary name, so the pass never
// asks this on Windows.
Outcome Win32FileSystem::remove(std::string_view name, Handle held) {
  Result<std::string> prepared = prepared_name(name);
  if (!prepared.ok()) return prepared.outcome;
  if (Outcome named = names_held_file(prepared.value, held); !named.ok()) return named;
  if (!DeleteFileA(prepared.value.c_str())) return last_error();
  return {};
}

// The system matches names without regard to letter case itself, so the
// pass never asks this on Windows.
Outcome Win32FileSystem::list_directory(std::string_view directory,
                                        const std::function<void(std::string_view)>& each) {
  Result<std::string> prepared = prepared_name(directory.empty() ? "." : directory);
  if (!prepared.ok()) return prepared.outcome;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((prepared.value + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {};  // nothing in it
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY)
      return refused(Refusal::path_not_found);
    return outcome_of_win32_error(error);
  }
  do {
    each(found.cFileName);
  } while (FindNextFileA(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return outcome_of_win32_error(error);
  return {};
}

}  // namespace quillmar
