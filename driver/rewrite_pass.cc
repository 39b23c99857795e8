#include "driver/rewrite_pass.h"

#include "driver/temporary_name.h"
#include "failure/memory.h"
#include "failure/stop.h"
#include "received/handle_log_line.h"
#include "received/received_line.h"

namespace quillmar {

namespace {

Step open_step(bool dotted) {
  return dotted ? Step::open_temporary_log_dotted : Step::open_temporary_log_plain;
}

Step open_step(const TemporaryName& temporary) {
  return open_step(temporary.dotted);
}

Step swap_step(const TemporaryName& temporary) {
  return temporary.dotted ? Step::swap_dotted : Step::swap_plain;
}

// An open would cut a longer name and make the temporary log under another
// name than the swap and the remove ask for, perhaps the log's own.
void refuse_long_temporary_name(const TemporaryName& temporary) {
  if (temporary.path.size() > kLongestName)
    stop_with_error(Error::name_not_acceptable, open_step(temporary), Detail::name_too_long);
}

// Making the temporary log anew where the log itself lies would lose the log.
void refuse_log_as_temporary_log(OpenFileTable& files, const TemporaryName& temporary) {
  std::optional<FileId> log = files.identity(FileNumber::log, open_step(temporary));
  if (!log) return;
  if (files.identity(temporary.path, open_step(temporary)) == log)
    stop_with_error(Error::access_denied, open_step(temporary), Detail::temporary_is_log);
}

// Marked lines appended to the log itself would be lost with it, or make it
// grow on every run.
void refuse_journal_as_log(OpenFileTable& files) {
  std::optional<FileId> log = files.identity(FileNumber::log, Step::open_journal);
  if (log && files.identity(FileNumber::journal, Step::open_journal) == log)
    stop_with_error(Error::access_denied, Step::open_journal, Detail::journal_is_log);
}

// The log is replaced by a swap or a rename, neither of which can cross file
// systems; finding out now keeps the pass from re-dating files for a log it
// cannot replace.
void refuse_other_file_system(OpenFileTable& files) {
  std::optional<FileId> log = files.identity(FileNumber::log, Step::check_same_file_system);
  std::optional<FileId> temporary =
      files.identity(FileNumber::temporary_log, Step::check_same_file_system);
  if (log && temporary && log->device != temporary->device)
    stop_with_error(Error::other_drive, Step::check_same_file_system, Detail::other_file_system);
}

// Once the run holds its temporary log, it holds the log too, and makes sure
// that it is alone with it: another run that holds the log, opened it under
// this name and replaced it meanwhile, or has it open now would re-date and
// journal the same lines, and so would a mailer lose lines it keeps writing.
// Found now, nothing is re-dated yet.
void hold_log(OpenFileTable& files, std::string_view argument, const TemporaryName& temporary) {
  if (files.names_device(FileNumber::log)) return;  // no other run can replace a device
  Step step = open_step(temporary);
  files.hold(FileNumber::log, step);
  std::optional<FileId> named = files.identity(argument, step);
  if (named != files.identity(FileNumber::log, step) || files.held_elsewhere(FileNumber::log, step))
    stop_with_error(Error::log_changed, step, Detail::log_changed);
}

bool not_received(std::string_view line) {
  return !is_received_line(line);
}

void copy_log(OpenFileTable& files, RunNames& names) {
  while (!files.at_end_of_file(FileNumber::log, Step::test_log_end)) {
    // Most lines go through as they stand, many at a time.
    std::string_view unchanged =
        files.take_unchanged_lines(FileNumber::log, not_received, Step::read_log_line);
    if (!unchanged.empty()) {
      files.write_unchanged(FileNumber::temporary_log, unchanged, Step::write_line_bytes);
      continue;
    }
    LogLine line = files.read_line(FileNumber::log, Step::read_log_line);
    // A line that an end-of-file mark cuts short, with bytes after the mark,
    // may be only its start: it goes through unhandled, and ends where the
    // mark stood, so that the next run reads it and the bytes after it as
    // lines of their own.
    if (line.end == LineEnd::cut_by_mark) {
      files.write_line(FileNumber::temporary_log, line.bytes, Step::write_cut_line,
                       Step::write_cut_line_end);
    } else {
      names.line = line.bytes;
      handle_log_line(files, line);
    }
  }
  files.copy_after_mark(FileNumber::log, FileNumber::temporary_log, Step::read_after_mark,
                        Step::write_after_mark);
}

// A mailer that wrote to the log since the pass reached its end, or that
// holds it open, would lose those lines with it.
bool grown_or_held(OpenFileTable& files) {
  std::uint64_t length = files.length(FileNumber::log, Step::check_log_unchanged);
  bool held = files.held_elsewhere(FileNumber::log, Step::check_log_unchanged);
  return length != files.bytes_read(FileNumber::log) || held;
}

// The log is held against other runs since step 3 or 4: after the swap it
// lies under the temporary name, where another run would take it for a file
// left by a run that stopped.
void refuse_changed_log(OpenFileTable& files, std::string_view argument) {
  std::optional<FileId> named = files.identity(argument, Step::check_log_unchanged);
  std::optional<FileId> read = files.identity(FileNumber::log, Step::check_log_unchanged);
  if (named != read || grown_or_held(files))
    stop_with_error(Error::log_changed, Step::check_log_unchanged, Detail::log_changed);
}

// Where the file system cannot swap, a plain rename replaces the log after
// the last look. The log is closed first, since Windows replaces no file
// that is open; the copy stays open, and so held, until it has the log's name.
void rename_in_place(OpenFileTable& files, std::string_view argument,
                     const TemporaryName& temporary) {
  files.close_file(FileNumber::log, swap_step(temporary));
  files.close_file(FileNumber::journal, swap_step(temporary));
  files.replace(argument, temporary.path, FileNumber::temporary_log, swap_step(temporary));
  files.close_all_files();
}

// The swap changed directories, not files: until they are flushed a power
// loss may undo it.
void flush_directories(OpenFileTable& files, std::string_view argument,
                       const TemporaryName& temporary) {
  files.flush_directory_of(argument, Step::flush_directories);
  files.flush_directory_of(temporary.path, Step::flush_directories);
}

// The swap back is flushed too: a power loss that kept the first swap alone
// would leave the old log, with the mailer's line, under the temporary name,
// where the next run removes it. A failed flush is the report then.
void put_back(OpenFileTable& files, std::string_view argument, const TemporaryName& temporary) {
  files.swap(argument, temporary.path, FileNumber::log, Step::restore_log);
  flush_directories(files, argument, temporary);
}

// The look at the old log right after the swap. One that fails puts the old
// log back too: a line appended to it in that moment would otherwise be lost
// with it.
bool changed_after_swap(OpenFileTable& files, std::string_view argument,
                        const TemporaryName& temporary) {
  try {
    return grown_or_held(files);
  } catch (const Stop&) {
    put_back(files, argument, temporary);
    throw;
  }
}

// Swaps the temporary log and the log in one step, then looks at the old log
// once more: a line appended to it in the moment before the swap, or a
// mailer that opened it then, puts it back in its place. Every file stays
// open, and so held, until the old log is removed.
void put_in_place(OpenFileTable& files, std::string_view argument, const TemporaryName& temporary) {
  if (!files.swap(argument, temporary.path, FileNumber::temporary_log, swap_step(temporary)))
    return rename_in_place(files, argument, temporary);
  if (changed_after_swap(files, argument, temporary)) {
    put_back(files, argument, temporary);
    stop_with_error(Error::log_changed, Step::check_log_unchanged, Detail::log_changed);
  }
  // The old log, under the temporary name.
  files.remove(temporary.path, FileNumber::log, Step::remove_old_log);
  files.close_all_files();
}

void flush_journal(OpenFileTable& files) {
  files.flush(FileNumber::journal, Step::flush_journal);
  // A journal created by this run is no use unless its name survives too.
  if (!files.names_device(FileNumber::journal))
    files.flush_directory_of(kJournalName, Step::flush_journal);
}

// A device is no file to replace.
void refuse_device_log(OpenFileTable& files) {
  if (files.names_device(FileNumber::log) || files.names_device(FileNumber::temporary_log))
    stop_with_error(Error::no_such_file, Step::check_log_replaceable, Detail::log_is_device);
}

// Only a marked line or an end-of-file mark needs a new log. Without them the
// copy differs from the log at most in line ends that the next run reads
// alike, and the log need not become another file, with a new date.
bool log_needs_replacing(OpenFileTable& files) {
  return files.bytes_written(FileNumber::journal) > 0 ||
         files.met_end_of_file_mark(FileNumber::log);
}

// The log stays the very file it was, its bytes and its date untouched; the
// copy goes while the run holds it, for good before the run ends. A journal
// this run created still keeps its name.
void leave_log(OpenFileTable& files, const TemporaryName& temporary) {
  flush_journal(files);
  refuse_device_log(files);
  files.remove(temporary.path, FileNumber::temporary_log, Step::remove_unneeded_temporary_log);
  files.close_all_files();
  files.flush_directory_of(temporary.path, Step::remove_unneeded_temporary_log);
}

// Everything is made durable before the swap, so that a crash leaves either
// the old log or the complete new one, and never a marked line whose file
// lost its new date.
void replace_log(OpenFileTable& files, std::string_view argument, const TemporaryName& temporary) {
  files.hand_over(FileNumber::temporary_log, Step::hand_over_temporary_log);
  files.copy_attributes(FileNumber::log, FileNumber::temporary_log, Step::copy_log_attributes);
  files.flush(FileNumber::temporary_log, Step::flush_temporary_log);
  flush_journal(files);
  files.flush_written_files(Step::flush_received_files);
  refuse_device_log(files);
  files.check_removable(argument, Step::check_log_replaceable);
  refuse_changed_log(files, argument);
  put_in_place(files, argument, temporary);
  flush_directories(files, argument, temporary);
}

}  // namespace

void run_rewrite_pass(OpenFileTable& files, RunNames& names) {
  std::string_view argument = names.argument;
  // The log's owner's work, with the owner's rights: nothing that another
  // user planted steers the run further than the owner could go.
  files.act_for_owner_of(argument, Step::open_log);
  files.open_text_file(argument, Mode::read, FileNumber::log, Step::open_log);
  names.temporary = needing_memory(open_step(has_dotted_form(argument)),
                                   [&] { return temporary_name(argument); });
  const TemporaryName& temporary = names.temporary;
  refuse_long_temporary_name(temporary);
  refuse_log_as_temporary_log(files, temporary);
  files.open_text_file(kJournalName, Mode::append, FileNumber::journal, Step::open_journal);
  refuse_journal_as_log(files);
  files.open_text_file(temporary.path, Mode::write, FileNumber::temporary_log,
                       open_step(temporary));
  hold_log(files, argument, temporary);
  refuse_other_file_system(files);
  copy_log(files, names);
  if (log_needs_replacing(files)) {
    replace_log(files, argument, temporary);
  } else {
    leave_log(files, temporary);
  }
}

}  // namespace quillmar
