#include "platform/win32/file_system.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/win32/device_names.h"
#include "platform/win32/errors.h"
#include "platform/win32/names.h"
#include "platform/win32/temporary_file.h"

namespace quillmar {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLargestRequest = 1u << 30;
constexpr DWORD kLongestPath = 32768;

Outcome last_error() {
  return outcome_of_win32_error(GetLastError());
}

// A handle for appending has FILE_APPEND_DATA without FILE_WRITE_DATA, so
// that the system puts every write at the file's end as it then stands,
// after what other programs appended meanwhile. Such a handle may still be
// flushed: the flush asks for write or append access, either of the two.
DWORD data_rights(Access access) {
  switch (access) {
    case Access::read:
      return GENERIC_READ;
    case Access::append:
      return FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    case Access::write:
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

std::wstring full_path(const std::wstring& name) {
  std::wstring buffer(kLongestPath, L'\0');
  DWORD length = GetFullPathNameW(name.c_str(), kLongestPath, buffer.data(), nullptr);
  if (length == 0 || length >= kLongestPath) return name;
  buffer.resize(length);
  return buffer;
}

bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// A name that ends in a separator names a directory, which the system
// refuses as no name at all: a directory there is no file to open (access
// denied), anything else no directory (path not found). Nothing is created.
std::optional<Outcome> named_as_directory(const std::wstring& name) {
  if (name.empty() || !is_separator(name.back())) return std::nullopt;
  std::wstring path = name;
  while (path.size() > 1 && is_separator(path.back())) path.pop_back();
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return refused(Refusal::access_denied);
  return refused(Refusal::path_not_found);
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

Result<FileId> identity_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return {{}, last_error()};
  std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return {FileId{info.dwVolumeSerialNumber, index}, {}};
}

// An open for the attributes alone, which even a file held with share mode
// none allows.
Result<FileId> identity_of_name(const std::wstring& name) {
  HANDLE file = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {{}, last_error()};
  Result<FileId> id = identity_of(file);
  CloseHandle(file);
  return id;
}

const wchar_t* device_file(Device device) {
  switch (device) {
    case Device::keyboard:
      return L"CON";
    case Device::printer1:
      return L"LPT1";
    case Device::printer2:
      return L"LPT2";
    case Device::printer3:
      return L"LPT3";
    case Device::serial1:
      return L"COM1";
    case Device::serial2:
      return L"COM2";
    case Device::screen:
    case Device::null:
      break;
  }
  return nullptr;
}

// The path of the file that the handle reached, after every link, as the
// directories spell it.
std::optional<std::wstring> final_path(HANDLE file) {
  std::wstring path(kLongestPath, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, path.data(), kLongestPath,
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= kLongestPath) return std::nullopt;
  path.resize(length);
  return path;
}

// The full path of an existing file with its last component as the
// directory spells it, so that replacing it keeps the name's letter case.
std::wstring spelled_on_disk(const std::wstring& name) {
  std::wstring path = full_path(name);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  std::size_t last = path.find_last_of(L"\\/");
  return path.substr(0, last == std::wstring::npos ? 0 : last + 1) + found.cFileName;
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
  Result<std::wstring> prepared = wide_name(name);
  if (!prepared.ok()) return {-1, prepared.outcome};
  if (std::optional<Outcome> directory = named_as_directory(prepared.value))
    return {-1, *directory};
  if (opening == Opening::fresh) {
    Outcome made_way = make_way_for_new_file(prepared.value);
    if (!made_way.ok()) return {-1, made_way};
  }
  // The new file has ordinary attributes, whatever lay under the name
  // before, and the permissions that its directory hands down; its share
  // mode keeps every other program out while the run holds it.
  HANDLE file = CreateFileW(prepared.value.c_str(), rights(access, opening), share_mode(opening),
                            nullptr, disposition(opening), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {-1, last_error()};
  Outcome checked = check_opened(file, access);
  if (!checked.ok()) {
    CloseHandle(file);
    return {-1, checked};
  }
  return keep(file, access);
}

Result<Handle> Win32FileSystem::open_device(Device device, Access access) {
  const wchar_t* name = device_file(device);
  if (!name) return {-1, refused(Refusal::invalid_function)};
  HANDLE file = CreateFileW(name, data_rights(access), FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // No such port on this machine; no console, so no keyboard.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        device == Device::keyboard)
      return {-1, failed(MediumFailure::unit_not_recognised)};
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

bool Win32FileSystem::names_system_device(std::string_view name) {
  Result<std::wstring> prepared = wide_name(name);
  return prepared.ok() && names_windows_device(prepared.value);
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
  Result<std::wstring> prepared = wide_name(name);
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

// The file asked for once more, with writing and deleting (renaming) denied
// to every other program: Windows refuses that while another program has it
// open for writing, and from then on no program can rename it away, as a
// mailer that rotates its log would. This
// program's own handle only reads and shares everything, so it is no
// obstacle. The new handle stays open until the replace closes it right
// before the rename, so that no program starts writing in between.
Result<bool> Win32FileSystem::held_elsewhere(Handle handle) {
  auto file = open_files_.find(handle);
  if (file == open_files_.end()) return {false, refused(Refusal::invalid_handle)};
  let_go_of_last_look();
  HANDLE look = ReOpenFile(file->second.system_handle, GENERIC_READ, FILE_SHARE_READ, 0);
  if (look == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return {true, {}};
    return {false, outcome_of_win32_error(error)};
  }
  last_look_.handle = look;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(look, &size)) return {false, last_error()};
  last_look_.length = static_cast<std::uint64_t>(size.QuadPart);
  // A look with no length asked before it (the one once the copy is held)
  // lets go at once: a mailer may write to the log during the pass.
  std::optional<std::uint64_t> given = file->second.length_given;
  if (!given) let_go_of_last_look();
  // A program that appended and let go since the length was asked held it
  // open in the meantime.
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
  Result<std::wstring> prepared = wide_name(name);
  if (!prepared.ok()) return prepared.outcome;
  DWORD attributes = GetFileAttributesW(prepared.value.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  // A delete looks among the ordinary files only.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
    return refused(Refusal::file_not_found);
  if (attributes & FILE_ATTRIBUTE_READONLY) return refused(Refusal::access_denied);
  return {};
}

// Another program that moved the held file away and put another under its
// name would have that one replace the log or be deleted.
Outcome Win32FileSystem::names_held_file(const std::wstring& name, Handle held) {
  Result<FileId> named = identity_of_name(name);
  if (!named.ok()) return named.outcome;
  Result<FileId> own = identity_of(system_handle(held));
  if (!own.ok()) return own.outcome;
  return named.value == own.value ? Outcome{} : refused(Refusal::sharing_violation);
}

// The name to rename the held copy to: the final path of the file that the
// last look holds, so that a symbolic link to the log stays a link and the
// file it leads to is replaced; else the log's name as it stands, whatever
// the argument's case.
Result<std::wstring> Win32FileSystem::replacement_target(std::string_view to, std::string_view from,
                                                         Handle held, void* looked_at) {
  Result<std::wstring> replaced = wide_name(to);
  Result<std::wstring> replacement = wide_name(from);
  if (!replaced.ok()) return replaced;
  if (!replacement.ok()) return replacement;
  if (Outcome named = names_held_file(replacement.value, held); !named.ok()) return {{}, named};
  std::optional<std::wstring> reached = looked_at ? final_path(looked_at) : std::nullopt;
  return {reached ? *reached : spelled_on_disk(replaced.value), {}};
}

// Through the run's own handle, so that no other program can slip another
// file in; MoveFileEx would open the copy anew by name, which its share mode
// refuses. One rename, so that the log is never missing (ReplaceFile may
// move the old file aside first). Everything else is done before the last
// look lets go of the log.
Outcome Win32FileSystem::replace(std::string_view to, std::string_view from, Handle held) {
  LastLook last_look = std::exchange(last_look_, {});
  Result<std::wstring> target = replacement_target(to, from, held, last_look.handle);
  if (!target.ok()) {
    if (last_look.handle) CloseHandle(last_look.handle);
    return target.outcome;
  }
  return rename_over(system_handle(held), target.value, last_look);
}

Result<Swap> Win32FileSystem::exchange(std::string_view, std::string_view, Handle) {
  return {Swap::not_supported, {}};  // Windows cannot swap two files
}

// Only a swap leaves the old log under the temporary name, so the pass asks
// this on Windows only of its own copy, when the log needs no replacing. The
// copy shares nothing, so it is deleted through the handle that holds it,
// when that is closed.
Outcome Win32FileSystem::remove(std::string_view name, Handle held) {
  Result<std::wstring> prepared = wide_name(name);
  if (!prepared.ok()) return prepared.outcome;
  if (Outcome named = names_held_file(prepared.value, held); !named.ok()) return named;
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(system_handle(held), FileDispositionInfo, &disposition,
                                  sizeof disposition))
    return last_error();
  return {};
}

// The system matches names without regard to letter case itself, so the
// pass never asks this on Windows.
Outcome Win32FileSystem::list_directory(std::string_view directory,
                                        const std::function<void(std::string_view)>& each) {
  Result<std::wstring> prepared = wide_name(directory.empty() ? "." : directory);
  if (!prepared.ok()) return prepared.outcome;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((prepared.value + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {};  // nothing in it
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY)
      return refused(Refusal::path_not_found);
    return outcome_of_win32_error(error);
  }
  do {
    each(oem_bytes(found.cFileName));
  } while (FindNextFileW(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return outcome_of_win32_error(error);
  return {};
}

}  // namespace quillmar
