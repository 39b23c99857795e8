/*
 * Turns what a file request met into the error number that the report shows and the program exits
 * with. error_number chooses between two switches, one for refusals and one for medium failures.
 * Neither has a default: a value without a number of its own leaves its switch and gets the
 * general refusal, 51.
 */
#include "failure/error_numbers.h"

namespace quillmar {

Error platform_error_number(Refusal refusal) {
  switch (refusal) {
    case Refusal::file_not_found:
      return Error::no_such_file;
    case Refusal::path_not_found:
      return Error::no_such_directory;
    case Refusal::too_many_open_files:
      return Error::no_handle_left;
    case Refusal::access_denied:
      return Error::access_denied;
    case Refusal::not_enough_memory:
      return Error::no_memory_for_request;
    // A drive that does not exist counts as a missing file, 53, not as a missing directory, 76.
    case Refusal::invalid_drive:
      return Error::no_such_file;
    case Refusal::remove_current_directory:
      return Error::access_denied;
    case Refusal::not_same_device:
      return Error::other_drive;
    case Refusal::no_more_files:
      return Error::no_such_file;
    case Refusal::name_not_acceptable:
      return Error::name_not_acceptable;
    case Refusal::medium_full:
      return Error::medium_full;
    case Refusal::program_memory_exhausted:
      return Error::no_program_memory;
    case Refusal::none:
    case Refusal::invalid_function:
    case Refusal::invalid_handle:
    case Refusal::sharing_violation:
    case Refusal::other:
      break;
  }
  return Error::refused;
}

Error medium_error_number(MediumFailure failure) {
  switch (failure) {
    case MediumFailure::write_protected:
      return Error::write_protected;
    case MediumFailure::unit_not_recognised:
      return Error::unit_not_recognised;
    case MediumFailure::drive_not_ready:
      return Error::drive_not_ready;
    case MediumFailure::data_error:
    case MediumFailure::seek_error:
    case MediumFailure::unknown_medium_type:
    case MediumFailure::sector_not_found:
    case MediumFailure::write_fault:
    case MediumFailure::read_fault:
      return Error::medium_fault;
    case MediumFailure::out_of_paper:
      return Error::out_of_paper;
    // Grouped with the unrecognised unit, 57, and not with the medium faults above, 72.
    case MediumFailure::general_failure:
      return Error::unit_not_recognised;
    case MediumFailure::none:
    case MediumFailure::command_not_recognised:
    case MediumFailure::bad_request_structure:
    case MediumFailure::other:
      break;
  }
  return Error::refused;
}

Error error_number(Outcome outcome) {
  // With write_protected and access_denied both set, the answer is 70, not 75. An outcome with
  // neither failure also gives 51, so a caller must first see that ok() is false, as check() does.
  if (outcome.medium != MediumFailure::none) return medium_error_number(outcome.medium);
  return platform_error_number(outcome.refusal);
}

}  // namespace quillmar
