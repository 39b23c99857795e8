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

// DOS's codes for the refusals, each pair written once. The first pair of
// a code or a refusal is the one each direction takes: 5 before 80 and 82,
// 32 before 33.
struct CodedRefusal {
  unsigned code;
  Refusal refusal;
};

constexpr CodedRefusal kCodedRefusals[] = {
    {1, Refusal::invalid_function},
    {2, Refusal::file_not_found},
    {3, Refusal::path_not_found},
    {4, Refusal::too_many_open_files},
    {5, Refusal::access_denied},
    {80, Refusal::access_denied},  // the file exists, for a create-new
    {82, Refusal::access_denied},  // no directory entry left to make
    {6, Refusal::invalid_handle},
    {8, Refusal::not_enough_memory},
    {15, Refusal::invalid_drive},
    {16, Refusal::remove_current_directory},
    {17, Refusal::not_same_device},
    {18, Refusal::no_more_files},
    {32, Refusal::sharing_violation},
    {33, Refusal::sharing_violation},  // lock violation
};

Outcome refusal_of(unsigned code) {
  // The wrong disk in the drive, or a request the critical-error handler
  // failed, which recorded why.
  if (code == 34 || code == 83) return failed(MediumFailure::other);
  for (const CodedRefusal& pair : kCodedRefusals)
    if (pair.code == code) return refused(pair.refusal);
  // Damaged memory control blocks, an invalid memory block, environment,
  // format, access code or data, and every code not named here.
  return refused(Refusal::other);
}

unsigned code_of_refusal(Refusal refusal) {
  // The program's own memory is DOS's memory too. A name DOS cuts instead,
  // a medium full (DOS writes fewer bytes instead) and the rest have none.
  if (refusal == Refusal::program_memory_exhausted) refusal = Refusal::not_enough_memory;
  for (const CodedRefusal& pair : kCodedRefusals)
    if (pair.refusal == refusal) return pair.code;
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
