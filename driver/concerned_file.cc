/*
 * Turns the step at which a run stopped into the name of the file that step worked on. file_of
 * reduces a step or a stop to a kind of file, and concerned_name looks that kind up in the names
 * the run holds. The result is a view that owns nothing, so the bytes behind the names must
 * outlive it.
 */
#include "driver/concerned_file.h"

#include "received/received_line.h"

namespace quillmar {

namespace {

// Both slashes separate and the last one counts, so "a/b\LOG" gives "a/b". A lone separator at the
// start is kept, "/LOG" giving "/", because cutting before it would leave an empty name.
std::string_view directory_of(std::string_view path) {
  std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string_view::npos) return ".";
  if (separator == 0) return path.substr(0, 1);
  return path.substr(0, separator);
}

}  // namespace

Concerned file_of(Step step) {
  switch (step) {
    case Step::open_log:
    case Step::test_log_end:
    case Step::read_log_line:
    case Step::read_rest_of_line:
    case Step::read_after_mark:
    case Step::check_log_replaceable:
    case Step::check_log_unchanged:
    case Step::swap_dotted:
    case Step::swap_plain:
    case Step::restore_log:
      return Concerned::log;
    case Step::open_journal:
    case Step::journal_marked_bytes:
    case Step::journal_marked_line_end:
    case Step::flush_journal:
      return Concerned::journal;
    case Step::open_temporary_log_dotted:
    case Step::open_temporary_log_plain:
    case Step::check_same_file_system:
    case Step::write_line_bytes:
    case Step::write_line_end:
    case Step::write_bundle_bytes:
    case Step::write_bundle_line_end:
    case Step::write_marked_bytes:
    case Step::write_marked_line_end:
    case Step::write_rest_of_line:
    case Step::write_cut_line:
    case Step::write_after_mark:
    case Step::hand_over_temporary_log:
    case Step::copy_log_attributes:
    case Step::flush_temporary_log:
    case Step::remove_old_log:  // the old log, under the temporary name by then
    case Step::write_cut_line_end:
    case Step::remove_unneeded_temporary_log:
      return Concerned::temporary_log;
    case Step::open_received:
    case Step::ask_received_position:
    case Step::read_received_byte:
    case Step::set_received_position:
    case Step::write_received_byte:
    case Step::close_received:
      return Concerned::received_file;
    case Step::flush_directories:
      return Concerned::log_directory;
    case Step::flush_received_files:  // every file system a received file lies on
      return Concerned::none;
  }
  // With no default case above, a compiler that checks switches can point out a step left off the
  // list.
  return Concerned::none;
}

Concerned file_of(const Stop& stop) {
  // Tested before the step, since a change noticed at hand_over_temporary_log would otherwise be
  // put down to the temporary log.
  if (stop.outcome.detail == Detail::log_changed) return Concerned::log;
  return file_of(stop.step);
}

std::string_view concerned_name(Concerned file, const RunNames& names) {
  switch (file) {
    case Concerned::none:
      return {};
    case Concerned::log:
      return names.argument;
    case Concerned::journal:
      return kJournalName;
    case Concerned::temporary_log:
      return names.temporary.path;
    case Concerned::received_file:
      return received_path(names.line);
    case Concerned::log_directory:
      // Without this test directory_of would turn an empty argument into ".", naming a directory
      // before any log is known.
      return names.argument.empty() ? std::string_view() : directory_of(names.argument);
  }
  return {};
}

}  // namespace quillmar
