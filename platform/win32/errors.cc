/*
 * Sorts Win32 error codes into the program's own outcomes in two steps: a switch picks a refusal
 * or a medium failure by the code alone, then the raw number goes with it through with_code.
 * Several codes share one outcome. Nothing here calls GetLastError; the caller reads it before
 * another request can overwrite it.
 */
#include "platform/win32/errors.h"

#include <windows.h>

namespace quillmar {

namespace {

Outcome outcome_without_code(unsigned long error) {
  switch (error) {
    // Zero gives the same empty Outcome that the file system's methods return on success.
    case ERROR_SUCCESS:
      return {};
    case ERROR_FILE_NOT_FOUND:
      return refused(Refusal::file_not_found);
    case ERROR_PATH_NOT_FOUND:
      return refused(Refusal::path_not_found);
    case ERROR_TOO_MANY_OPEN_FILES:
      return refused(Refusal::too_many_open_files);
    case ERROR_ACCESS_DENIED:
    // A CREATE_NEW open that finds the name taken ends here too, so Opening::fresh on an existing
    // file gives access_denied.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return refused(Refusal::access_denied);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return refused(Refusal::not_enough_memory);
    case ERROR_INVALID_DRIVE:
      return refused(Refusal::invalid_drive);
    case ERROR_CURRENT_DIRECTORY:
      return refused(Refusal::remove_current_directory);
    case ERROR_NOT_SAME_DEVICE:
      return refused(Refusal::not_same_device);
    case ERROR_NO_MORE_FILES:
      return refused(Refusal::no_more_files);
    case ERROR_FILENAME_EXCED_RANGE:
      return refused(Refusal::name_not_acceptable);
    // write_pieces ends a write short on these two codes itself; they arrive here from other
    // requests, such as a flush.
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return refused(Refusal::medium_full);
    case ERROR_INVALID_FUNCTION:
      return refused(Refusal::invalid_function);
    case ERROR_INVALID_HANDLE:
      return refused(Refusal::invalid_handle);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return refused(Refusal::sharing_violation);
    case ERROR_WRITE_PROTECT:
      return failed(MediumFailure::write_protected);
    case ERROR_BAD_UNIT:
      return failed(MediumFailure::unit_not_recognised);
    case ERROR_NOT_READY:
      return failed(MediumFailure::drive_not_ready);
    case ERROR_BAD_COMMAND:
      return failed(MediumFailure::command_not_recognised);
    case ERROR_CRC:
      return failed(MediumFailure::data_error);
    case ERROR_BAD_LENGTH:
      return failed(MediumFailure::bad_request_structure);
    case ERROR_SEEK:
      return failed(MediumFailure::seek_error);
    case ERROR_NOT_DOS_DISK:
      return failed(MediumFailure::unknown_medium_type);
    case ERROR_SECTOR_NOT_FOUND:
      return failed(MediumFailure::sector_not_found);
    case ERROR_OUT_OF_PAPER:
      return failed(MediumFailure::out_of_paper);
    case ERROR_WRITE_FAULT:
      return failed(MediumFailure::write_fault);
    case ERROR_READ_FAULT:
      return failed(MediumFailure::read_fault);
    case ERROR_GEN_FAILURE:
      return failed(MediumFailure::general_failure);
    default:
      // A code without a case, such as ERROR_DIRECTORY (267), is told from the others here only by
      // its number.
      return refused(Refusal::other);
  }
}

}  // namespace

Outcome outcome_of_win32_error(unsigned long error) {
  // Codes 32 and 33 both become sharing_violation, but are passed on as 32 and 33.
  return with_code(outcome_without_code(error), static_cast<int>(error));
}

}  // namespace quillmar
