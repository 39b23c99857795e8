#pragma once

#include <cstdint>

namespace quillmar {

// Why the file system refused a request, in the terms of the file system the
// program was made for. The driver turns each into an error number.
enum class Refusal : std::uint8_t {
  none,
  file_not_found,
  path_not_found,
  too_many_open_files,
  access_denied,
  not_enough_memory,
  invalid_drive,
  remove_current_directory,
  not_same_device,
  no_more_files,
  name_not_acceptable,  // longer than the file system takes, or holding a NUL byte
  medium_full,          // a flush or a size change found no room left
  invalid_function,
  invalid_handle,
  sharing_violation,  // another program, or another run of this one, holds the file
  other,              // such as a file that another program holds and does not share
  // Not the file system's: the program's own memory ran out while it made
  // the request ready or took its answer.
  program_memory_exhausted,
};

// A failure of the medium or device that a request met.
enum class MediumFailure : std::uint8_t {
  none,
  write_protected,
  unit_not_recognised,
  drive_not_ready,
  command_not_recognised,
  data_error,
  bad_request_structure,
  seek_error,
  unknown_medium_type,
  sector_not_found,
  out_of_paper,
  write_fault,
  read_fault,
  general_failure,
  other,
};

// What became of one request: nothing wrong, a refusal, or a medium failure.
struct Outcome {
  Refusal refusal = Refusal::none;
  MediumFailure medium = MediumFailure::none;

  bool ok() const { return refusal == Refusal::none && medium == MediumFailure::none; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline Outcome refused(Refusal refusal) {
  return Outcome{refusal, MediumFailure::none};
}
inline Outcome failed(MediumFailure medium) {
  return Outcome{Refusal::none, medium};
}

template <typename T>
struct Result {
  T value{};
  Outcome outcome;

  bool ok() const { return outcome.ok(); }
};

}  // namespace quillmar
