#include "driver/rewrite_pass.h"

#include "driver/temporary_name.h"
#include "failure/stop.h"
#include "received/handle_log_line.h"
#include "received/received_line.h"

namespace quillmar {

namespace {

constexpr std::string_view kJournalName = "quillmar.log";

Step open_step(const TemporaryName& temporary) {
  return temporary.dotted ? Step::open_temporary_log_dotted : Step::open_temporary_log_plain;
}

Step swap_step(const TemporaryName& temporary) {
  return temporary.dotted ? Step::swap_dotted : Step::swap_plain;
}

void check(Outcome outcome, Step step) {
  if (!outcome.ok()) stop_with_error(outcome, step);
}

template <typename T>
T checked(Result<T> result, Step step) {
  check(result.outcome, step);
  return result.value;
}

bool names_nothing(Outcome outcome) {
  return outcome == refused(Refusal::file_not_found) || outcome == refused(Refusal::path_not_found);
}

// An open would cut a longer name and make the temporary log under another
// name than the swap and the remove ask for, perhaps the log's own.
void refuse_long_temporary_name(const TemporaryName& temporary) {
  if (temporary.path.size() > kLongestName)
    stop_with_error(Error::name_not_acceptable, open_step(temporary));
}

// Making the temporary log anew where the log itself lies would lose the log.
void refuse_log_as_temporary_log(OpenFileTable& files, FileSystem& fs,
                                 const TemporaryName& temporary) {
  std::optional<Handle> log = files.disk_handle(kLogFile);
  if (!log) return;
  Result<FileId> existing = fs.identity(temporary.path);
  if (names_nothing(existing.outcome)) return;
  check(existing.outcome, open_step(temporary));
  if (existing.value == checked(fs.identity(*log), open_step(temporary)))
    stop_with_error(Error::access_denied, open_step(temporary));
}

// Marked lines appended to the log itself would be lost with it, or make it
// grow on every run.
void refuse_journal_as_log(OpenFileTable& files, FileSystem& fs) {
  std::optional<Handle> log = files.disk_handle(kLogFile);
  std::optional<Handle> journal = files.disk_handle(kJournalFile);
  if (!log || !journal) return;
  FileId log_id = checked(fs.identity(*log), Step::open_journal);
  if (checked(fs.identity(*journal), Step::open_journal) == log_id)
    stop_with_error(Error::access_denied, Step::open_journal);
}

// The log is replaced by a swap or a rename, neither of which can cross file
// systems; finding out now keeps the pass from re-dating files for a log it
// cannot replace.
void refuse_other_file_system(OpenFileTable& files, FileSystem& fs) {
  std::optional<Handle> log = files.disk_handle(kLogFile);
  std::optional<Handle> temporary = files.disk_handle(kTemporaryLog);
  if (!log || !temporary) return;
  FileId log_id = checked(fs.identity(*log), Step::check_same_file_system);
  FileId temporary_id = checked(fs.identity(*temporary), Step::check_same_file_system);
  if (log_id.device != temporary_id.device)
    stop_with_error(Error::other_drive, Step::check_same_file_system);
}

bool not_received(std::string_view line) {
  return !is_received_line(line);
}

void copy_log(OpenFileTable& files) {
  while (!files.at_end_of_file(kLogFile, Step::test_log_end)) {
    // Most lines go through as they stand, many at a time.
    std::string_view unchanged =
        files.take_unchanged_lines(kLogFile, not_received, Step::read_log_line);
    if (!unchanged.empty()) {
      files.write_unchanged(kTemporaryLog, unchanged, Step::write_line_bytes);
      continue;
    }
    LogLine line = files.read_line(kLogFile, Step::read_log_line);
    // A line that an end-of-file mark cuts short, with bytes after the mark,
    // is not a whole line: it goes through as it stands, like those bytes.
    if (line.end == LineEnd::cut_by_mark) {
      files.write_unchanged(kTemporaryLog, line.bytes, Step::write_cut_line);
    } else {
      handle_log_line(files, line);
    }
  }
  files.copy_after_mark(kLogFile, kTemporaryLog, Step::read_after_mark, Step::write_after_mark);
}

// A mailer that wrote to the log since the pass reached its end, or that
// holds it open, would lose those lines with it.
bool grown_or_held(OpenFileTable& files, FileSystem& fs, Handle log) {
  std::uint64_t length = checked(fs.length(log), Step::check_log_unchanged);
  bool held = checked(fs.held_elsewhere(log), Step::check_log_unchanged);
  return length != files.bytes_read(kLogFile) || held;
}

// The log is held against other runs from here on: after the swap it lies
// under the temporary name, where another run would take it for a file left
// by a run that stopped.
void refuse_changed_log(OpenFileTable& files, FileSystem& fs, std::string_view argument,
                        Handle log) {
  Result<FileId> named = fs.identity(argument);
  if (names_nothing(named.outcome)) stop_with_error(Error::log_changed, Step::check_log_unchanged);
  check(named.outcome, Step::check_log_unchanged);
  FileId read = checked(fs.identity(log), Step::check_log_unchanged);
  if (named.value != read || grown_or_held(files, fs, log))
    stop_with_error(Error::log_changed, Step::check_log_unchanged);
  check(fs.hold(log), Step::check_log_unchanged);
}

// Where the file system cannot swap, a plain rename replaces the log after
// the last look. The log is closed first, since Windows replaces no file
// that is open; the copy stays open, and so held, until it has the log's name.
void rename_in_place(OpenFileTable& files, FileSystem& fs, std::string_view argument,
                     const TemporaryName& temporary, Handle copy) {
  files.close_file(kLogFile, swap_step(temporary));
  files.close_file(kJournalFile, swap_step(temporary));
  check(fs.replace(argument, temporary.path, copy), swap_step(temporary));
  files.close_all_files();
}

// Swaps the temporary log and the log in one step, then looks at the old log
// once more: a line appended to it in the moment before the swap, or a
// mailer that opened it then, puts it back in its place. Every file stays
// open, and so held, until the old log is removed.
void put_in_place(OpenFileTable& files, FileSystem& fs, std::string_view argument,
                  const TemporaryName& temporary, Handle log, Handle copy) {
  Outcome swapped = fs.exchange(argument, temporary.path, copy);
  if (swapped == refused(Refusal::invalid_function))
    return rename_in_place(files, fs, argument, temporary, copy);
  check(swapped, swap_step(temporary));
  if (grown_or_held(files, fs, log)) {
    check(fs.exchange(argument, temporary.path, log), Step::restore_log);
    stop_with_error(Error::log_changed, Step::check_log_unchanged);
  }
  // The old log, under the temporary name.
  check(fs.remove(temporary.path, log), Step::remove_old_log);
  files.close_all_files();
}

// Everything is made durable before the swap, so that a crash leaves either
// the old log or the complete new one, and never a marked line whose file
// lost its new date.
void replace_log(OpenFileTable& files, FileSystem& fs, std::string_view argument,
                 const TemporaryName& temporary) {
  files.hand_over(kTemporaryLog, Step::hand_over_temporary_log);
  std::optional<Handle> log = files.disk_handle(kLogFile);
  std::optional<Handle> temporary_log = files.disk_handle(kTemporaryLog);
  std::optional<Handle> journal = files.disk_handle(kJournalFile);
  if (log && temporary_log)
    check(fs.copy_attributes(*log, *temporary_log), Step::copy_log_attributes);
  if (temporary_log) check(fs.flush(*temporary_log), Step::flush_temporary_log);
  if (journal) check(fs.flush(*journal), Step::flush_journal);
  // A journal created by this run is no use unless its name survives too.
  if (journal) check(fs.flush_directory_of(kJournalName), Step::flush_journal);
  check(fs.flush_written_files(), Step::flush_received_files);
  // A device is no file to replace.
  if (!log || !temporary_log) stop_with_error(Error::no_such_file, Step::check_log_replaceable);
  check(fs.check_removable(argument), Step::check_log_replaceable);
  refuse_changed_log(files, fs, argument, *log);
  put_in_place(files, fs, argument, temporary, *log, *temporary_log);
  check(fs.flush_directory_of(argument), Step::flush_directories);
  check(fs.flush_directory_of(temporary.path), Step::flush_directories);
}

}  // namespace

void run_rewrite_pass(OpenFileTable& files, FileSystem& fs, std::string_view argument) {
  files.open_text_file(argument, Mode::read, kLogFile, Step::open_log);
  TemporaryName temporary = temporary_name(argument);
  refuse_long_temporary_name(temporary);
  refuse_log_as_temporary_log(files, fs, temporary);
  files.open_text_file(kJournalName, Mode::append, kJournalFile, Step::open_journal);
  refuse_journal_as_log(files, fs);
  files.open_text_file(temporary.path, Mode::write, kTemporaryLog, open_step(temporary));
  refuse_other_file_system(files, fs);
  copy_log(files);
  replace_log(files, fs, argument, temporary);
}

}  // namespace quillmar
