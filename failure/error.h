#pragma once

#include <array>
#include <cstddef>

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

// Whether `error` is one of the errors above. The switch has no default, so
// the build stops at an error left out of it (-Werror=switch, set for this
// floor); kEveryError is made from it, and so holds every error.
constexpr bool is_error(Error error) {
  switch (error) {
    case Error::device_has_no_position:
    case Error::no_memory_for_request:
    case Error::no_program_memory:
    case Error::out_of_paper:
    case Error::refused:
    case Error::no_such_file:
    case Error::device_used_wrongly:
    case Error::file_number_open:
    case Error::unit_not_recognised:
    case Error::medium_full:
    case Error::past_end_of_file:
    case Error::name_not_acceptable:
    case Error::no_handle_left:
    case Error::write_protected:
    case Error::drive_not_ready:
    case Error::medium_fault:
    case Error::other_drive:
    case Error::access_denied:
    case Error::no_such_directory:
      return true;
  }
  return false;
}

// An error number is the program's exit status.
inline constexpr int kHighestErrorNumber = 255;

constexpr std::size_t error_count() {
  std::size_t count = 0;
  for (int n = 1; n <= kHighestErrorNumber; ++n) count += is_error(static_cast<Error>(n));
  return count;
}

// Every error, in the order of their numbers.
inline constexpr std::array<Error, error_count()> kEveryError = [] {
  std::array<Error, error_count()> every{};
  std::size_t next = 0;
  for (int n = 1; n <= kHighestErrorNumber; ++n)
    if (is_error(static_cast<Error>(n))) every[next++] = static_cast<Error>(n);
  return every;
}();

constexpr int number(Error error) {
  return static_cast<int>(error);
}

}  // namespace quillmar
