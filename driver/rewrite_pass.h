#pragma once

#include <string_view>

#include "driver/run_names.h"
#include "driver/temporary_name.h"
#include "failure/step.h"
#include "textfile/open_file_table.h"

namespace quillmar {

// The rewrite pass copies the log line by line into the temporary log,
// handing every line to the received-line handling on the way, and then puts
// the copy in the log's place. Until that last step the log is never changed.
//
// The temporary log's life cycle
// ------------------------------
//
// * Its name is made from the log's path (driver/temporary_name.h) and
//   refused, before anything lies under it, when it is longer than an open
//   keeps or gives the log itself. The journal is opened next.
//
// * It is made fresh and private under that name (Opening::fresh): a file
//   that a stopped run left there is removed first; the new one is readable
//   by its owner alone, the log's owner where files have owners, and held
//   against other runs. From then on the log is held too, and both must lie
//   on one file system.
//
// * It is filled through a write buffer while the log is copied.
//
// * A run that marked nothing and met no end-of-file mark does not need it:
//   it is removed, and the removal flushed. The log stays the very file it
//   was.
//
// * Otherwise what the buffer still holds is handed over, the copy is given
//   the log's permission bits and attributes (and its owner and group, where
//   the run may give them), and is flushed; so are the journal and the dates
//   of the re-dated files. The log must still be no device, a file that
//   could be deleted, the very file that was read, grown by nothing and held
//   by no other program.
//
// * It is swapped into the log's place in one step; the old log lies under
//   the temporary name then, and every file stays open, and so held. Where
//   the file system cannot swap, the log and the journal are closed and the
//   copy is renamed over the log: the look before was the last.
//
// * After a swap comes the last look at the old log. If it has grown or is
//   held by another program, or if the look fails, it is put back by a
//   second swap, both directories are flushed, and the run stops; the copy
//   lies under the temporary name again.
//
// * Otherwise the old log is removed under the temporary name and every file
//   closed. The directories of both names are flushed: until then a power
//   loss may undo the swap or the rename.
//
// What a stop leaves under the temporary name:
//
// * before the copy is made, a failed open included: nothing of this run's;
//   what a stopped run left there stays unless the open removed it;
// * from then until the copy is swapped, renamed or removed, a failure of
//   any of these included, and once the old log is put back: the copy, whole
//   or in part, readable by its owner alone (a copy that took the log's bits
//   is made so again when it is closed), and the old log in the log's place;
//   the next run removes the copy;
// * when the old log cannot be put back (Step::restore_log) or removed
//   (Step::remove_old_log): the old log, the new one lying in its place; the
//   next run takes it for a leftover and removes it;
// * once the old log or an unneeded copy is removed: nothing, though a power
//   loss before the directories are flushed may undo the changes of names.
class RewritePass {
 public:
  // The names the pass works with stay in `names` for the failure report.
  RewritePass(OpenFileTable& files, RunNames& names);
  void run();

 private:
  void open_log();
  void make_temporary_name();
  void refuse_long_temporary_name();
  void refuse_log_as_temporary_log();
  void open_journal();
  void refuse_journal_as_log();
  void make_temporary_log();
  void hold_log();
  void refuse_other_file_system();
  bool log_needs_replacing();
  void replace_log_with_copy();
  void make_everything_durable();
  void flush_journal();
  void refuse_device_log();
  void refuse_log_changed_before_swap();
  bool log_grown_or_held();
  bool swap_copy_into_logs_place();
  void take_last_look_at_old_log();
  bool old_log_changed_since_swap();
  void put_old_log_back();
  void remove_old_log();
  void rename_copy_over_log();
  void flush_directories();
  void leave_log_untouched();
  Step temporary_log_open_step() const;
  Step swap_step() const;

  OpenFileTable& files_;
  RunNames& names_;
  const std::string_view log_path_;
  const TemporaryName& temporary_;  // names_.temporary, empty until it is made
};

}  // namespace quillmar
