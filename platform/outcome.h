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

// Why the program itself refused, where no system said so: what the failure
// report's reason line says in words.
enum class Detail : std::uint8_t {
  none,
  // Refusals of the file system layer.
  planted_entry,       // an entry in a shared directory that another user put there
  planted_link,        // a link put in the place of what was looked at
  several_names,       // a file with more than one name in a shared directory
  not_ordinary_file,   // a directory, a FIFO, a socket
  read_only,           // the file's owner may not write it
  privileged_file,     // set-user-ID, set-group-ID or with file capabilities
  kernel_file,         // a file of a file system the kernel makes up
  not_to_remove,       // under the temporary name, and no file a stopped run left
  another_run,         // another run holds the file
  replaced_meanwhile,  // the name gives another file than the one held or made
  name_too_long,
  nul_in_name,
  empty_name,           // nothing but blanks, which the file system drops
  no_drive,             // a drive letter whose entry is not in the current directory
  drive_not_directory,  // a drive letter whose entry is no directory
  not_the_owner,        // a run by a user who is not the log's owner
  others_may_write,     // a file or directory that another user or group may write
  owner_not_in_group,   // the log's group, which its owner is not in
  identity_refused,     // the system refused to let the run act as the log's owner
  // The program's own stops.
  control_byte,       // in a received path
  long_line,          // a received line longer than the bytes examined
  log_changed,        // renamed away, grown, or held by another program
  journal_is_log,     // the journal is the log itself
  temporary_is_log,   // the temporary name gives the log itself
  other_file_system,  // the temporary log lies on another file system than the log
  log_is_device,
  past_end_of_file,
};

// What became of one request: nothing wrong, a refusal, or a medium failure.
// The system's own code for it and the program's own detail are there for
// the reason the failure report gives; two outcomes are the same when their
// refusal and medium failure are.
struct Outcome {
  Refusal refusal = Refusal::none;
  MediumFailure medium = MediumFailure::none;
  int system_code = 0;  // errno, or the Win32 error; 0 where no system said it
  Detail detail = Detail::none;

  bool ok() const { return refusal == Refusal::none && medium == MediumFailure::none; }
  friend bool operator==(const Outcome& a, const Outcome& b) {
    return a.refusal == b.refusal && a.medium == b.medium;
  }
};

inline Outcome refused(Refusal refusal, Detail detail = Detail::none) {
  return Outcome{refusal, MediumFailure::none, 0, detail};
}
// A file or a directory on its path that does not exist.
inline bool names_nothing(const Outcome& outcome) {
  return outcome == refused(Refusal::file_not_found) || outcome == refused(Refusal::path_not_found);
}

inline Outcome failed(MediumFailure medium) {
  return Outcome{Refusal::none, medium, 0, Detail::none};
}
// The same outcome, with the system's code for it.
inline Outcome with_code(Outcome outcome, int system_code) {
  outcome.system_code = system_code;
  return outcome;
}

template <typename T>
struct Result {
  T value{};
  Outcome outcome;

  bool ok() const { return outcome.ok(); }
};

}  // namespace quillmar
