#include "driver/log_copy.h"

#include <string>

#include "received/handle_log_line.h"
#include "received/received_line.h"

namespace quillmar {

namespace {

bool not_received(std::string_view line) {
  return !is_received_line(line);
}

}  // namespace

void copy_log_into_temporary_log(OpenFileTable& files, RunNames& names) {
  std::string marked;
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
      handle_log_line(files, line, marked);
    }
  }
  files.copy_after_mark(FileNumber::log, FileNumber::temporary_log, Step::read_after_mark,
                        Step::write_after_mark);
}

}  // namespace quillmar
