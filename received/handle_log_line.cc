#include "received/handle_log_line.h"

#include "failure/memory.h"
#include "failure/stop.h"
#include "received/received_line.h"
#include "received/redate_received_file.h"

namespace quillmar {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A line longer than the bytes examined goes through whole: the examined
// bytes, the rest as read, and one line end.
void copy_line(OpenFileTable& files, const LogLine& line, Step bytes_step, Step line_end_step) {
  if (line.end == LineEnd::ended) {
    files.write_line(FileNumber::temporary_log, line.bytes, bytes_step, line_end_step);
    return;
  }
  files.write_unchanged(FileNumber::temporary_log, line.bytes, bytes_step);
  LineEnd rest = files.copy_rest_of_line(FileNumber::log, FileNumber::temporary_log,
                                         Step::read_rest_of_line, Step::write_rest_of_line);
  // A line that an end-of-file mark cuts, with bytes after the mark, ends
  // where the mark stood; those bytes follow as they stand.
  files.write_unchanged(FileNumber::temporary_log, kLineEnd,
                        rest == LineEnd::ended ? line_end_step : Step::write_cut_line_end);
}

}  // namespace

void handle_log_line(OpenFileTable& files, const LogLine& line, std::string& marked) {
  if (!is_received_line(line.bytes)) {
    copy_line(files, line, Step::write_line_bytes, Step::write_line_end);
    return;
  }
  // The path of a line longer than the bytes examined is longer than any file
  // system takes.
  if (line.end == LineEnd::continues)
    stop_with_error(Error::name_not_acceptable, Step::open_received, Detail::long_line);
  std::string_view path = received_path(line.bytes);
  if (is_mail_bundle(path)) {
    copy_line(files, line, Step::write_bundle_bytes, Step::write_bundle_line_end);
    return;
  }
  // Refused before the open, on every system: such a name would be created.
  if (holds_control_byte(path))
    stop_with_error(Error::name_not_acceptable, Step::open_received, Detail::control_byte);
  redate_received_file(files, path);
  // The marked line is first needed for the journal.
  needing_memory(Step::journal_marked_bytes, [&] { mark_received_line(line.bytes, marked); });
  files.write_line(FileNumber::journal, marked, Step::journal_marked_bytes,
                   Step::journal_marked_line_end);
  files.write_line(FileNumber::temporary_log, marked, Step::write_marked_bytes,
                   Step::write_marked_line_end);
}

}  // namespace quillmar
