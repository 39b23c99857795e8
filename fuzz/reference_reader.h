#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmar::fuzz {

// The reading rules, one byte at a time, written to be read rather than to be
// fast: the fuzz targets hold the program's reader and pass up against it.
//
// The end-of-file mark 0x1A ends the data. A line ends at a carriage return,
// unless the byte before it in the line is a line feed: then the carriage
// return is data. The line feeds right after the carriage return that ends a
// line are dropped. A line that the data's end cuts has no line end.
struct ReferenceLine {
  std::string bytes;             // the whole line, however long
  bool carriage_return = false;  // ended by one, not by the end of the data
};

struct ReferenceLog {
  std::vector<ReferenceLine> lines;
  bool mark = false;
  std::string after_mark;

  // The last line runs into a mark that more bytes follow.
  bool last_line_cut() const;
};

// The reader examines this many bytes of a line; the rest of a longer line
// follows as it stands.
constexpr std::size_t kExaminedBytes = 65535;

ReferenceLog read_reference(std::string_view file);

}  // namespace quillmar::fuzz
