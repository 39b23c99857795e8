#include "driver/rewrite_pass.h"

#include "driver/log_copy.h"
#include "failure/catch_stop.h"
#include "failure/memory.h"
#include "failure/stop.h"

namespace quillmar {

namespace {

Step open_step(bool dotted) {
  return dotted ? Step::open_temporary_log_dotted : Step::open_temporary_log_plain;
}

}  // namespace

RewritePass::RewritePass(OpenFileTable& files, RunNames& names)
    : files_(files), names_(names), log_path_(names.argument), temporary_(names.temporary) {}

void RewritePass::run() {
  open_log();
  make_temporary_name();
  open_journal();
  make_temporary_log();
  hold_log();
  refuse_other_file_system();
  copy_log_into_temporary_log(files_, names_);
  if (log_needs_replacing()) {
    replace_log_with_copy();
  } else {
    leave_log_untouched();
  }
}

// The log's owner's work, with the owner's rights: nothing that another
// user planted steers the run further than the owner could go.
void RewritePass::open_log() {
  files_.act_for_owner_of(log_path_, Step::open_log);
  files_.open_text_file(log_path_, Mode::read, FileNumber::log, Step::open_log);
}

void RewritePass::make_temporary_name() {
  names_.temporary = needing_memory(open_step(has_dotted_form(log_path_)),
                                    [&] { return temporary_name(log_path_); });
  refuse_long_temporary_name();
  refuse_log_as_temporary_log();
}

// An open would cut a longer name and make the temporary log under another
// name than the swap and the remove ask for, perhaps the log's own.
void RewritePass::refuse_long_temporary_name() {
  if (temporary_.path.size() > kLongestName)
    stop_with_error(Error::name_not_acceptable, temporary_log_open_step(), Detail::name_too_long);
}

// Making the temporary log anew where the log itself lies would lose the log.
void RewritePass::refuse_log_as_temporary_log() {
  Step step = temporary_log_open_step();
  std::optional<FileId> log = files_.identity(FileNumber::log, step);
  if (!log) return;
  if (files_.identity(temporary_.path, step) == log)
    stop_with_error(Error::access_denied, step, Detail::temporary_is_log);
}

void RewritePass::open_journal() {
  files_.open_text_file(kJournalName, Mode::append, FileNumber::journal, Step::open_journal);
  refuse_journal_as_log();
}

// Marked lines appended to the log itself would be lost with it, or make it
// grow on every run.
void RewritePass::refuse_journal_as_log() {
  std::optional<FileId> log = files_.identity(FileNumber::log, Step::open_journal);
  if (log && files_.identity(FileNumber::journal, Step::open_journal) == log)
    stop_with_error(Error::access_denied, Step::open_journal, Detail::journal_is_log);
}

void RewritePass::make_temporary_log() {
  files_.open_text_file(temporary_.path, Mode::write, FileNumber::temporary_log,
                        temporary_log_open_step());
}

// Once the run holds its temporary log, it holds the log too, and makes sure
// that it is alone with it: another run that holds the log, opened it under
// this name and replaced it meanwhile, or has it open now would re-date and
// journal the same lines, and so would a mailer lose lines it keeps writing.
// Found now, nothing is re-dated yet.
void RewritePass::hold_log() {
  if (files_.names_device(FileNumber::log)) return;  // no other run can replace a device
  Step step = temporary_log_open_step();
  files_.hold(FileNumber::log, step);
  std::optional<FileId> named = files_.identity(log_path_, step);
  if (named != files_.identity(FileNumber::log, step) ||
      files_.held_elsewhere(FileNumber::log, step))
    stop_with_error(Error::log_changed, step, Detail::log_changed);
}

// The log is replaced by a swap or a rename, neither of which can cross file
// systems; finding out now keeps the pass from re-dating files for a log it
// cannot replace.
void RewritePass::refuse_other_file_system() {
  std::optional<FileId> log = files_.identity(FileNumber::log, Step::check_same_file_system);
  std::optional<FileId> temporary =
      files_.identity(FileNumber::temporary_log, Step::check_same_file_system);
  if (log && temporary && log->device != temporary->device)
    stop_with_error(Error::other_drive, Step::check_same_file_system, Detail::other_file_system);
}

// Only a marked line or an end-of-file mark needs a new log. Without them the
// copy differs from the log at most in line ends that the next run reads
// alike, and the log need not become another file, with a new date.
bool RewritePass::log_needs_replacing() {
  return files_.bytes_written(FileNumber::journal) > 0 ||
         files_.met_end_of_file_mark(FileNumber::log);
}

void RewritePass::replace_log_with_copy() {
  make_everything_durable();
  refuse_device_log();
  files_.check_removable(log_path_, Step::check_log_replaceable);
  refuse_log_changed_before_swap();
  if (swap_copy_into_logs_place()) {
    take_last_look_at_old_log();
    remove_old_log();
  } else {
    rename_copy_over_log();
  }
  flush_directories();
}

// Everything is made durable before the swap, so that a crash leaves either
// the old log or the complete new one, and never a marked line whose file
// lost its new date. The copy takes the log's attributes before its flush,
// so that they are durable with its bytes.
void RewritePass::make_everything_durable() {
  files_.hand_over(FileNumber::temporary_log, Step::hand_over_temporary_log);
  files_.copy_attributes(FileNumber::log, FileNumber::temporary_log, Step::copy_log_attributes);
  files_.flush(FileNumber::temporary_log, Step::flush_temporary_log);
  flush_journal();
  files_.flush_written_files(Step::flush_received_files);
}

void RewritePass::flush_journal() {
  files_.flush(FileNumber::journal, Step::flush_journal);
  // A journal created by this run is no use unless its name survives too.
  if (!files_.names_device(FileNumber::journal))
    files_.flush_directory_of(kJournalName, Step::flush_journal);
}

// A device is no file to replace.
void RewritePass::refuse_device_log() {
  if (files_.names_device(FileNumber::log) || files_.names_device(FileNumber::temporary_log))
    stop_with_error(Error::no_such_file, Step::check_log_replaceable, Detail::log_is_device);
}

// The log is held against other runs since the temporary log was made: after
// the swap it lies under the temporary name, where another run would take it
// for a file left by a run that stopped.
void RewritePass::refuse_log_changed_before_swap() {
  std::optional<FileId> named = files_.identity(log_path_, Step::check_log_unchanged);
  std::optional<FileId> read = files_.identity(FileNumber::log, Step::check_log_unchanged);
  if (named != read || log_grown_or_held())
    stop_with_error(Error::log_changed, Step::check_log_unchanged, Detail::log_changed);
}

// A mailer that wrote to the log since the pass reached its end, or that
// holds it open, would lose those lines with it.
bool RewritePass::log_grown_or_held() {
  std::uint64_t length = files_.length(FileNumber::log, Step::check_log_unchanged);
  bool held = files_.held_elsewhere(FileNumber::log, Step::check_log_unchanged);
  return length != files_.bytes_read(FileNumber::log) || held;
}

// Swaps the copy and the log in one step; false, changing nothing, where the
// file system cannot swap two files. Every file stays open, and so held,
// until the old log is removed.
bool RewritePass::swap_copy_into_logs_place() {
  return files_.swap(log_path_, temporary_.path, FileNumber::temporary_log, swap_step());
}

// A line appended to the old log in the moment before the swap, or a mailer
// that opened it then, puts it back in its place.
void RewritePass::take_last_look_at_old_log() {
  if (old_log_changed_since_swap()) {
    put_old_log_back();
    stop_with_error(Error::log_changed, Step::check_log_unchanged, Detail::log_changed);
  }
}

// A look that fails puts the old log back too: a line appended to it in that
// moment would otherwise be lost with it.
bool RewritePass::old_log_changed_since_swap() {
  bool changed = false;
  catch_stop([&] { changed = log_grown_or_held(); },
             [&](const Stop& stop) {
               put_old_log_back();
               raise_stop(stop);
             });
  return changed;
}

// The swap back is flushed too: a power loss that kept the first swap alone
// would leave the old log, with the mailer's line, under the temporary name,
// where the next run removes it. A failed flush is the report then.
void RewritePass::put_old_log_back() {
  files_.swap(log_path_, temporary_.path, FileNumber::log, Step::restore_log);
  flush_directories();
}

// The old log, under the temporary name.
void RewritePass::remove_old_log() {
  files_.remove(temporary_.path, FileNumber::log, Step::remove_old_log);
  files_.close_all_files();
}

// Where the file system cannot swap, a plain rename (the table's replace)
// puts the copy over the log after the look before. The log is closed first,
// since Windows replaces no file that is open; the copy stays open, and so
// held, until it has the log's name.
void RewritePass::rename_copy_over_log() {
  files_.close_file(FileNumber::log, swap_step());
  files_.close_file(FileNumber::journal, swap_step());
  files_.replace(log_path_, temporary_.path, FileNumber::temporary_log, swap_step());
  files_.close_all_files();
}

// The swap changed directories, not files: until they are flushed a power
// loss may undo it.
void RewritePass::flush_directories() {
  files_.flush_directory_of(log_path_, Step::flush_directories);
  files_.flush_directory_of(temporary_.path, Step::flush_directories);
}

// The log stays the very file it was, its bytes and its date untouched; the
// copy goes while the run holds it, for good before the run ends. A journal
// this run created still keeps its name.
void RewritePass::leave_log_untouched() {
  flush_journal();
  refuse_device_log();
  files_.remove(temporary_.path, FileNumber::temporary_log, Step::remove_unneeded_temporary_log);
  files_.close_all_files();
  files_.flush_directory_of(temporary_.path, Step::remove_unneeded_temporary_log);
}

Step RewritePass::temporary_log_open_step() const {
  return open_step(temporary_.dotted);
}

Step RewritePass::swap_step() const {
  return temporary_.dotted ? Step::swap_dotted : Step::swap_plain;
}

}  // namespace quillmar
