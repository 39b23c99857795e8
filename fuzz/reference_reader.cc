/*
 * Cuts the bytes at the first mark and splits what comes before it into lines in one forward pass.
 */
#include "fuzz/reference_reader.h"

namespace quillmar::fuzz {

bool ReferenceLog::last_line_cut() const {
  return mark && !after_mark.empty() && !lines.empty() && !lines.back().carriage_return;
}

ReferenceLog read_reference(std::string_view file) {
  ReferenceLog log;
  std::size_t mark = file.find('\x1a');
  std::string_view data = file.substr(0, mark);
  if (mark != std::string_view::npos) {
    log.mark = true;
    log.after_mark = std::string(file.substr(mark + 1));
  }
  std::size_t i = 0;
  // Looping only while bytes remain means that no empty line follows a final carriage return, and
  // that empty data has no lines.
  while (i < data.size()) {
    ReferenceLine line;
    while (i < data.size()) {
      char c = data[i++];
      // The bytes a, b, LF, CR, c, CR make one line of five bytes, with the first carriage return
      // kept as data.
      bool after_line_feed = !line.bytes.empty() && line.bytes.back() == '\n';
      if (c == '\r' && !after_line_feed) {
        line.carriage_return = true;
        break;
      }
      line.bytes += c;
    }
    if (line.carriage_return)
      while (i < data.size() && data[i] == '\n') ++i;
    log.lines.push_back(std::move(line));
  }
  return log;
}

}  // namespace quillmar::fuzz
