#pragma once

namespace quillmar {

// Every error number the program can report, each written here and nowhere
// else. The failure report shows the number, and the program ends with it as
// its exit status; sysops look it up, so the numbers never change.
enum class Error : int {
  device_has_no_position = 5,  // a received path names a device
  no_memory_for_request = 7,   // the system has no memory left for a request
  no_program_memory = 14,      // the program's own memory is exhausted
  out_of_paper = 27,
  refused = 51,  // a refusal with no number of its own, such as a file another program holds
  no_such_file = 53,
  device_used_wrongly = 54,  // also a file number used against its mode
  file_number_open = 55,
  unit_not_recognised = 57,
  medium_full = 61,
  past_end_of_file = 62,
  name_not_acceptable = 64,
  no_handle_left = 67,
  write_protected = 70,
  drive_not_ready = 71,
  medium_fault = 72,
  other_drive = 74,
  access_denied = 75,
  no_such_directory = 76,

  // The log changed under the run: its name gives another file (renamed
  // away, or another run's), it grew, or another program holds it.
  log_changed = refused,
};

inline constexpr Error kEveryError[] = {
    Error::device_has_no_position,
    Error::no_memory_for_request,
    Error::no_program_memory,
    Error::out_of_paper,
    Error::refused,
    Error::no_such_file,
    Error::device_used_wrongly,
    Error::file_number_open,
    Error::unit_not_recognised,
    Error::medium_full,
    Error::past_end_of_file,
    Error::name_not_acceptable,
    Error::no_handle_left,
    Error::write_protected,
    Error::drive_not_ready,
    Error::medium_fault,
    Error::other_drive,
    Error::access_denied,
    Error::no_such_directory,
};

constexpr int number(Error error) {
  return static_cast<int>(error);
}

}  // namespace quillmar
