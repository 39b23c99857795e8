#include "platform/win32/temporary_file.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/errors.h"

namespace quillmar {

namespace {

// Attributes that no file left by a stopped run has.
constexpr DWORD kNotLeftByARun = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                                 FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
constexpr DWORD kLongestFinalPath = 32768;

Outcome last_error() {
  return outcome_of_win32_error(GetLastError());
}

std::wstring last_component(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// Wine presents a symbolic link of the host's file system as the file it
// points to, with no reparse point: only the name the handle reached tells.
bool reached_as_named(HANDLE file, const std::wstring& name) {
  std::wstring reached(kLongestFinalPath, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, reached.data(), kLongestFinalPath,
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= kLongestFinalPath) return false;
  reached.resize(length);
  return CompareStringOrdinal(last_component(reached).c_str(), -1, last_component(name).c_str(), -1,
                              TRUE) == CSTR_EQUAL;
}

// A stopped run leaves an ordinary disk file of one name; its hidden and
// system attributes go with it.
Outcome check_left_by_a_run(HANDLE file, const std::wstring& name) {
  if (GetFileType(file) != FILE_TYPE_DISK) return refused(Refusal::access_denied);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return last_error();
  if ((info.dwFileAttributes & kNotLeftByARun) || info.nNumberOfLinks > 1 ||
      !reached_as_named(file, name))
    return refused(Refusal::access_denied);
  return {};
}

// Deleted when the handle is closed: the file looked at is the file deleted.
Outcome delete_through(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
    return last_error();
  return {};
}

// Whether a rename over `name` refused as "access denied" was refused
// because another program has the file in use. A handle for its attributes
// alone and a mapped view take no part in share modes, so no open sees
// them; an open for deleting it that the system grants says that neither
// the read-only attribute nor the rights refused the rename.
bool in_use(const std::wstring& name) {
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  HANDLE probe = CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(probe);
  return true;
}

// A mailer that opened the file right after the last look let go of it is
// seen by the rename, but may have appended and closed it again since.
bool written_since(const std::wstring& name, const LastLook& last_look) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!last_look.length || !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data))
    return false;
  std::uint64_t length = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return length != *last_look.length;
}

}  // namespace

Outcome make_way_for_new_file(const std::wstring& name) {
  // Share mode none also keeps every other program out while it is looked at.
  HANDLE file = CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? Outcome{} : outcome_of_win32_error(error);
  }
  Outcome made_way = check_left_by_a_run(file, name);
  if (made_way.ok()) made_way = delete_through(file);
  CloseHandle(file);
  return made_way;
}

Outcome rename_over(void* file, const std::wstring& target, const LastLook& last_look) {
  // FILE_RENAME_INFO ends in the name; the buffer keeps room for its NUL.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(WCHAR));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(WCHAR));
  std::copy(target.begin(), target.end(), rename->FileName);
  // Nothing lies between letting go of the target and the rename.
  if (last_look.handle) CloseHandle(last_look.handle);
  if (!SetFileInformationByHandle(file, FileRenameInfo, rename,
                                  static_cast<DWORD>(buffer.size()))) {
    // The system refuses to rename over a file that is in use as "access denied".
    DWORD error = GetLastError();
    if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
        (in_use(target) || written_since(target, last_look)))
      return refused(Refusal::sharing_violation);
    return outcome_of_win32_error(error);
  }
  // Flushed through the same handle, as MOVEFILE_WRITE_THROUGH asked of
  // MoveFileEx, before the rename is taken as done.
  if (!FlushFileBuffers(file)) return last_error();
  return {};
}

}  // namespace quillmar
