#include "platform/dos/errors.h"

#include <array>

namespace quillmar {

namespace {

// Function 59h gives a critical error as the first of these codes plus the
// critical error's own code, in this order.
constexpr unsigned kFirstMediumError = 19;
constexpr std::array<MediumFailure, 13> kMediumFailures = {
    MediumFailure::write_protected,  MediumFailure::unit_not_recognised,
    MediumFailure::drive_not_ready,  MediumFailure::command_not_recognised,
    MediumFailure::data_error,       MediumFailure::bad_request_structure,
    MediumFailure::seek_error,       MediumFailure::unknown_medium_type,
    MediumFailure::sector_not_found, MediumFailure::out_of_paper,
    MediumFailure::write_fault,      MediumFailure::read_fault,
    MediumFailure::general_failure,
};

Outcome refusal_of(unsigned code) {
  switch (code) {
    case 1:
      return refused(Refusal::invalid_function);
    case 2:
      return refused(Refusal::file_not_found);
    case 3:
      return refused(Refusal::path_not_found);
    case 4:
      return refused(Refusal::too_many_open_files);
    case 5:   // access denied
    case 80:  // the file exists, for a create-new
    case 82:  // no directory entry left to make
      return refused(Refusal::access_denied);
    case 6:
      return refused(Refusal::invalid_handle);
    case 8:
      return refused(Refusal::not_enough_memory);
    case 15:
      return refused(Refusal::invalid_drive);
    case 16:
      return refused(Refusal::remove_current_directory);
    case 17:
      return refused(Refusal::not_same_device);
    case 18:
      return refused(Refusal::no_more_files);
    case 32:  // sharing violation
    case 33:  // lock violation
      return refused(Refusal::sharing_violation);
    case 34:  // the wrong disk in the drive
    case 83:  // failed by the critical-error handler, which recorded why
      return failed(MediumFailure::other);
    default:
      // Damaged memory control blocks, an invalid memory block, environment,
      // format, access code or data, and every code not named here.
      return refused(Refusal::other);
  }
}

unsigned code_of_refusal(Refusal refusal) {
  switch (refusal) {
    case Refusal::none:
    case Refusal::name_not_acceptable:  // DOS cuts a name instead
    case Refusal::medium_full:          // DOS writes fewer bytes instead
    case Refusal::other:
      return 0;
    case Refusal::invalid_function:
      return 1;
    case Refusal::file_not_found:
      return 2;
    case Refusal::path_not_found:
      return 3;
    case Refusal::too_many_open_files:
      return 4;
    case Refusal::access_denied:
      return 5;
    case Refusal::invalid_handle:
      return 6;
    case Refusal::not_enough_memory:
    case Refusal::program_memory_exhausted:
      return 8;
    case Refusal::invalid_drive:
      return 15;
    case Refusal::remove_current_directory:
      return 16;
    case Refusal::not_same_device:
      return 17;
    case Refusal::no_more_files:
      return 18;
    case Refusal::sharing_violation:
      return 32;
  }
  return 0;
}

}  // namespace

unsigned dos_code_of(const Outcome& outcome) {
  if (outcome.system_code != 0) return static_cast<unsigned>(outcome.system_code);
  if (outcome.medium == MediumFailure::none) return code_of_refusal(outcome.refusal);
  for (std::size_t failure = 0; failure < kMediumFailures.size(); ++failure)
    if (kMediumFailures[failure] == outcome.medium) return kFirstMediumError + failure;
  return 0;
}

Outcome outcome_of_dos_error(unsigned code) {
  unsigned medium = code - kFirstMediumError;
  Outcome outcome = code >= kFirstMediumError && medium < kMediumFailures.size()
                        ? failed(kMediumFailures[medium])
                        : refusal_of(code);
  return with_code(outcome, static_cast<int>(code));
}

Outcome outcome_of_critical_error(unsigned code) {
  code &= 0xFF;
  if (code >= kMediumFailures.size())
    return with_code(failed(MediumFailure::other), static_cast<int>(code + kFirstMediumError));
  return outcome_of_dos_error(code + kFirstMediumError);
}

Outcome outcome_of_request(std::optional<unsigned> critical_error,
                           std::optional<unsigned> refusal_code) {
  if (critical_error) return outcome_of_critical_error(*critical_error);
  if (refusal_code) return outcome_of_dos_error(*refusal_code);
  return {};
}

}  // namespace quillmar
