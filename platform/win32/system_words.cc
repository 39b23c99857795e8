/*
 * Finds the words Windows has for an outcome. A Win32 code is chosen first, its message is fetched
 * as UTF-16 into one static buffer, and the converted bytes go into a second one, which the
 * returned view points into. The next call overwrites both, so a caller must copy words it wants
 * to keep, and two threads must not ask at once. An empty view means that there are no words.
 */
#include <windows.h>

#include "platform/system_words.h"

namespace quillmar {

namespace {

DWORD code_for(const Outcome& outcome) {
  // A code from the system itself wins; the medium and then the refusal count only when it is
  // zero.
  if (outcome.system_code != 0) return static_cast<DWORD>(outcome.system_code);
  switch (outcome.medium) {
    case MediumFailure::none:
      break;
    case MediumFailure::write_protected:
      return ERROR_WRITE_PROTECT;
    case MediumFailure::unit_not_recognised:
      return ERROR_BAD_UNIT;
    case MediumFailure::drive_not_ready:
      return ERROR_NOT_READY;
    case MediumFailure::read_fault:
      return ERROR_READ_FAULT;
    case MediumFailure::write_fault:
      return ERROR_WRITE_FAULT;
    // A medium failure without a case of its own still gets words, unlike Refusal::other, which
    // gets none.
    default:
      return ERROR_GEN_FAILURE;
  }
  switch (outcome.refusal) {
    case Refusal::none:
    case Refusal::other:
      return 0;
    case Refusal::file_not_found:
      return ERROR_FILE_NOT_FOUND;
    case Refusal::path_not_found:
      return ERROR_PATH_NOT_FOUND;
    case Refusal::too_many_open_files:
      return ERROR_TOO_MANY_OPEN_FILES;
    case Refusal::access_denied:
      return ERROR_ACCESS_DENIED;
    case Refusal::not_enough_memory:
    case Refusal::program_memory_exhausted:
      return ERROR_NOT_ENOUGH_MEMORY;
    case Refusal::invalid_drive:
      return ERROR_INVALID_DRIVE;
    case Refusal::remove_current_directory:
      return ERROR_CURRENT_DIRECTORY;
    case Refusal::not_same_device:
      return ERROR_NOT_SAME_DEVICE;
    case Refusal::no_more_files:
      return ERROR_NO_MORE_FILES;
    case Refusal::name_not_acceptable:
      return ERROR_FILENAME_EXCED_RANGE;
    case Refusal::medium_full:
      return ERROR_DISK_FULL;
    case Refusal::invalid_function:
      return ERROR_INVALID_FUNCTION;
    case Refusal::invalid_handle:
      return ERROR_INVALID_HANDLE;
    case Refusal::sharing_violation:
      return ERROR_SHARING_VIOLATION;
  }
  return 0;
}

wchar_t wide_words[512];
char words[1024];

DWORD format(DWORD code, DWORD language) {
  // No arguments are passed, so inserts such as %1 must be left as they stand.
  return FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                        language, wide_words, sizeof wide_words / sizeof wide_words[0], nullptr);
}

}  // namespace

// The system's message, in English where it has that language, converted to
// the OEM code page, as the rest of the program's text is; the line end and the
// closing period dropped.
std::string_view system_words(const Outcome& outcome) {
  DWORD code = code_for(outcome);
  if (code == 0) return {};
  DWORD length = format(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  // Language 0 lets the system look through its own order of languages.
  if (length == 0) length = format(code, 0);
  if (length == 0) return {};
  int size = WideCharToMultiByte(CP_OEMCP, 0, wide_words, static_cast<int>(length), words,
                                 sizeof words, nullptr, nullptr);
  if (size <= 0) return {};
  std::string_view text(words, static_cast<std::size_t>(size));
  // "Access is denied.\r\n" loses its last three characters here.
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
    text.remove_suffix(1);
  return text;
}

}  // namespace quillmar
