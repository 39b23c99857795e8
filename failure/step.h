#pragma once

namespace quillmar {

// Every step that can fail has a location of its own; the failure report
// shows it after "at pgm-ctr:". The numbers are fixed: sysops look them up,
// so a step that can no longer fail keeps its number and no other takes it.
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
  set_received_position = 15,  // the table's own position: cannot fail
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
  check_log_replaceable = 32,
  check_log_unchanged = 33,
  swap_dotted = 34,  // or, where the file system cannot swap, the rename over the log
  swap_plain = 35,
  flush_directories = 36,
  restore_log = 37,
  remove_old_log = 38,
  write_cut_line_end = 39,             // the line end written where a mark cut a line
  remove_unneeded_temporary_log = 40,  // nothing marked: the log is left as it was
};

inline constexpr Step kEveryStep[] = {
    Step::open_log,
    Step::open_journal,
    Step::open_temporary_log_dotted,
    Step::open_temporary_log_plain,
    Step::check_same_file_system,
    Step::test_log_end,
    Step::read_log_line,
    Step::write_line_bytes,
    Step::write_line_end,
    Step::write_bundle_bytes,
    Step::write_bundle_line_end,
    Step::open_received,
    Step::ask_received_position,
    Step::read_received_byte,
    Step::set_received_position,
    Step::write_received_byte,
    Step::close_received,
    Step::journal_marked_bytes,
    Step::journal_marked_line_end,
    Step::write_marked_bytes,
    Step::write_marked_line_end,
    Step::read_rest_of_line,
    Step::write_rest_of_line,
    Step::write_cut_line,
    Step::read_after_mark,
    Step::write_after_mark,
    Step::hand_over_temporary_log,
    Step::copy_log_attributes,
    Step::flush_temporary_log,
    Step::flush_journal,
    Step::flush_received_files,
    Step::check_log_replaceable,
    Step::check_log_unchanged,
    Step::swap_dotted,
    Step::swap_plain,
    Step::flush_directories,
    Step::restore_log,
    Step::remove_old_log,
    Step::write_cut_line_end,
    Step::remove_unneeded_temporary_log,
};

constexpr int location(Step step) {
  return static_cast<int>(step);
}

}  // namespace quillmar
