#pragma once

namespace quillmar {

// Every step that can fail has a location of its own; the failure report
// shows it after "at pgm-ctr:". The numbers are fixed: sysops look them up.
enum class Step : int {
  open_log = 1,
  open_journal = 2,
  open_temporary_log_dotted = 3,
  open_temporary_log_plain = 4,
  check_same_file_system = 5,
  test_log_end = 6,
  read_log_line = 7,
  write_line_bytes = 8,
  write_line_end = 9,
  write_bundle_bytes = 10,
  write_bundle_line_end = 11,
  open_received = 12,
  ask_received_position = 13,
  read_received_byte = 14,
  set_received_position = 15,
  write_received_byte = 16,
  close_received = 17,
  journal_marked_bytes = 18,
  journal_marked_line_end = 19,
  write_marked_bytes = 20,
  write_marked_line_end = 21,
  read_rest_of_line = 22,
  write_rest_of_line = 23,
  write_cut_line = 24,
  read_after_mark = 25,
  write_after_mark = 26,
  hand_over_temporary_log = 27,
  copy_log_attributes = 28,
  flush_temporary_log = 29,
  flush_journal = 30,
  flush_received_files = 31,
  delete_log = 32,
  check_log_unchanged = 33,
  rename_dotted = 34,
  rename_plain = 35,
  flush_directories = 36,
  restore_log = 37,
  remove_old_log = 38,
};

inline int location(Step step) {
  return static_cast<int>(step);
}

}  // namespace quillmar
