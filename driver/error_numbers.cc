/*
 * Reduces an outcome to one error number, taken from the table for medium failures or the one for
 * refusals. Several causes share a number, so it cannot be turned back into its cause: 53 may be a
 * missing file, an invalid drive or no more files.
 */
#include "driver/error_numbers.h"

namespace quillmar {

int platform_error_number(Refusal refusal) {
  switch (refusal) {
    case Refusal::file_not_found:
      return 53;
    case Refusal::path_not_found:
      return 76;
    case Refusal::too_many_open_files:
      return 67;
    case Refusal::access_denied:
      return 75;
    case Refusal::not_enough_memory:
      return 7;
    case Refusal::invalid_drive:
      return 53;
    case Refusal::remove_current_directory:
      return 75;
    case Refusal::not_same_device:
      return 74;
    case Refusal::no_more_files:
      return 53;
    case Refusal::name_not_acceptable:
      return 64;
    case Refusal::medium_full:
      return 61;
    // Even no refusal at all ends in the general 51, never in 0, so the number cannot tell a
    // caller whether anything failed.
    case Refusal::none:
    case Refusal::invalid_function:
    case Refusal::invalid_handle:
    case Refusal::sharing_violation:
    case Refusal::other:
      break;
  }
  return 51;
}

int medium_error_number(MediumFailure failure) {
  switch (failure) {
    case MediumFailure::write_protected:
      return 70;
    case MediumFailure::unit_not_recognised:
      return 57;
    case MediumFailure::drive_not_ready:
      return 71;
    case MediumFailure::data_error:
    case MediumFailure::seek_error:
    case MediumFailure::unknown_medium_type:
    case MediumFailure::sector_not_found:
    case MediumFailure::write_fault:
    case MediumFailure::read_fault:
      return 72;
    case MediumFailure::out_of_paper:
      return 27;
    case MediumFailure::general_failure:
      return 57;
    case MediumFailure::none:
    case MediumFailure::command_not_recognised:
    case MediumFailure::bad_request_structure:
    case MediumFailure::other:
      break;
  }
  return 51;
}

int error_number(Outcome outcome) {
  // The medium failure outranks the refusal: write_protected together with access_denied gives 70,
  // not 75.
  if (outcome.medium != MediumFailure::none) return medium_error_number(outcome.medium);
  return platform_error_number(outcome.refusal);
}

}  // namespace quillmar
