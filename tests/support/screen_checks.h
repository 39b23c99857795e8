#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tmux_session.h"

namespace quillmar::testing {

// The failure report for a log file that does not open.
inline const std::string kMissingLogReport = "Error 53  at pgm-ctr: 1 ";

// What a screen filled for a test shows on `line` before the program runs.
inline std::string old_line(int line) {
  return "old line " + std::to_string(line);
}

inline std::string row_text(const std::vector<ScreenCell>& row, int from, int count) {
  std::string text;
  for (int column = from; column < from + count; ++column) text += row[column - 1].character;
  return text;
}

inline void expect_colours(const std::vector<ScreenCell>& row, int from, int to,
                           CellColours colours, int line) {
  for (int column = from; column <= to; ++column) {
    const CellColours& got = row[column - 1].colours;
    EXPECT_EQ(got, colours) << "line " << line << ", column " << column << ": foreground "
                            << got.foreground << ", background " << got.background;
  }
}

}  // namespace quillmar::testing
